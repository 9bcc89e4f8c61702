#!/usr/bin/env python3
"""Both programs choose their language once at start, from --lang, LUMENQUILL_LANG and the
locale's variables as the system sets them: their help shows which. C, POSIX and Polish give
today's Polish byte for byte; English, or a locale with no catalogue, gives English.
Usage: language_start_test.py WINDOW_PROGRAM CLI_PROGRAM"""
import os
import subprocess
import sys

PROGRAMS = sys.argv[1:3]
LOCALE_VARIABLES = ("LUMENQUILL_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
BASE_ENV = {k: v for k, v in os.environ.items()
            if k not in LOCALE_VARIABLES + ("DISPLAY", "WAYLAND_DISPLAY")}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def help_text(program, env, *args):
    r = subprocess.run([program, *args, "--help"], env={**BASE_ENV, **env}, capture_output=True,
                       timeout=60)
    check(r.returncode == 0 and r.stderr == b"", f"{program} {env} {args}: {r.returncode} {r.stderr!r}")
    return r.stdout


CASES = [
    ({}, (), "pl"),
    ({"LANG": "C"}, (), "pl"),
    ({"LANG": "C.UTF-8"}, (), "pl"),
    ({"LANG": "POSIX", "LANGUAGE": "en"}, (), "pl"),
    ({"LANG": "pl_PL.UTF-8"}, (), "pl"),
    ({"LANG": "en_US.UTF-8"}, (), "en"),
    ({"LANG": "de_DE.UTF-8"}, (), "en"),
    ({"LC_ALL": "C.UTF-8", "LANG": "en_US.UTF-8"}, (), "pl"),
    ({"LC_MESSAGES": "en_GB.UTF-8", "LANG": "pl_PL.UTF-8"}, (), "en"),
    ({"LANGUAGE": "en:pl", "LANG": "pl_PL.UTF-8"}, (), "en"),
    ({"LUMENQUILL_LANG": "en", "LANG": "pl_PL.UTF-8"}, (), "en"),
    ({"LUMENQUILL_LANG": "en", "LANG": "pl_PL.UTF-8"}, ("--lang=pl",), "pl"),
    ({"LANG": "de_DE.UTF-8"}, ("--lang=pl",), "pl"),
]
for program in PROGRAMS:
    expected = {code: help_text(program, {}, f"--lang={code}") for code in ("pl", "en")}
    check(expected["pl"] != expected["en"], f"{program}: the same help in Polish and English")
    check(expected["pl"].decode().startswith(os.path.basename(program) + " — "),
          f"{program}: {expected['pl'][:60]!r}")
    for env, args, code in CASES:
        check(help_text(program, env, *args) == expected[code],
              f"{program} {' '.join(args)} with {env}: not the {code} help")

sys.exit(1 if failures else 0)
