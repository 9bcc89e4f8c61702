#!/usr/bin/env python3
"""The window program's arguments end it before any window: --help and --version print and exit
0, an unknown option or more than one file gets one usage line and 64, one file goes on to open
the window, and without a display the reason is a Polish sentence with the window system's own
text below it. Every case runs without a display, so a
program that tried to open its window would fail instead. Under Wine (RUNNER) only --help and
--version run: a refusal there opens a message box that nobody would close.
Usage: window_arguments_test.py PROGRAM VERSION [RUNNER]"""
import os
import subprocess
import sys

PROGRAM, VERSION = sys.argv[1:3]
RUNNER = sys.argv[3:4]
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args, stdout=subprocess.PIPE):
    r = subprocess.run([*RUNNER, PROGRAM, *args], env=ENV, stdout=stdout, stderr=subprocess.PIPE,
                       timeout=60)
    return r.returncode, (r.stdout or b"").decode(), r.stderr.decode()


for args in (["--help"], ["-h"]) + ((["/?"],) if RUNNER else ()):
    status, out, err = run(*args)
    check(status == 0 and err == "", f"{args}: status {status}, stderr {err!r}")
    check(out.startswith("lumenquill — ") and "lumenquill --version" in out, f"{args}: {out!r}")
    # Whole lines in an 80-column console, whose last column would wrap.
    check(all(len(line) <= 79 for line in out.split("\n")), f"{args}: a line past 79 columns")
status, out, err = run("--version")
check((status, out, err) == (0, f"lumenquill {VERSION}\n", ""),
      f"--version: {status} {out!r} {err!r}")

if not RUNNER:
    with open("/dev/full", "wb") as full:
        status, _, err = run("--version", stdout=full)
    check(status == 1 and
          err.startswith("lumenquill: nie udało się zapisać na standardowe wyjście: "),
          f"--version to a full disk: {status} {err!r}")
    for args, problem in ((["--bogus"], "nieznany argument --bogus"),
                          (["--bogus", "zdjęcie.png"], "nieznany argument --bogus"),
                          (["zdjęcie.png", "drugie.png"], "za dużo argumentów"),
                          (["--help", "--version"], "za dużo argumentów")):
        status, out, err = run(*args)
        check(status == 64 and out == "", f"{args}: status {status}, stdout {out!r}")
        check(err == f"lumenquill: {problem} (użycie: lumenquill [--help | --version | OBRAZ])\n",
              f"{args}: stderr {err!r}")
    # With one image, as with none, the window is what fails.
    for args in ([], ["zdjęcie.png"]):
        status, out, err = run(*args)
        lines = err.splitlines()
        check(status == 1, f"{args} without a display: status {status}")
        check(len(lines) == 2 and lines[0] == "Nie można otworzyć okna: brak ekranu (DISPLAY)." and
              lines[1] != "", f"{args} without a display: {err!r}")
    # In English: the same refusals, in its words.
    for args, expected in (
            (["--bogus"], "lumenquill: unknown argument --bogus "
                          "(usage: lumenquill [--help | --version | IMAGE])\n"),
            (["a.png", "b.png"], "lumenquill: too many arguments "
                                 "(usage: lumenquill [--help | --version | IMAGE])\n"),
            ([], "Cannot open the window: no display (DISPLAY).\n")):
        status, out, err = run("--lang=en", *args)
        check(err.startswith(expected), f"{args} in English: {err!r}")
    with open("/dev/full", "wb") as full:
        status, _, err = run("--lang=en", "--version", stdout=full)
    check(err.startswith("lumenquill: could not write to standard output: "),
          f"--version to a full disk in English: {err!r}")

sys.exit(1 if failures else 0)
