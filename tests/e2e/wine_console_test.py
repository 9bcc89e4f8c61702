#!/usr/bin/env python3
"""lumenquill-cli.exe in a Wine console window, as cmd runs it: the console's code pages are the
same after it as before it, whether it ends well, with an error, or by Ctrl-C at its password
prompt or while it writes its output (which then leaves no temporary file, 300 characters
deep); its Polish output reaches the console whole, and after a password typed at the prompt
on the next line; and started on its own, as a
double click starts it, it keeps its console open with the usage until a key is pressed, then
ends with the usage status.

Usage: wine_console_test.py WINE_RUN CLI_EXE PROBE_EXE WORK_DIR CLI_PROBED_EXE"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import check, failures, start_xvfb, wait_for  # noqa: E402

# CLI_PROBED: the CLI's test build, whose writes the environment can hold back.
WINE_RUN, CLI, PROBE, WORK, CLI_PROBED = sys.argv[1:6]
PREFIX = os.path.join(WORK, "prefix")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_png(path, width, height):
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def in_console(name, env, event, wait, args, cli=CLI):
    """The program run by the probe in a console of their own, set to code page 852 before it,
    sent the console event once it is ready (see the probe); the probe's report: the code pages
    and the status after it, then the console's text."""
    report = os.path.join(WORK, name + ".txt")
    subprocess.run([WINE_RUN, "cmd", "/c", "start", "/wait", windows_path(PROBE),
                    windows_path(report), "852", event, wait, windows_path(cli), *args],
                   env=env, timeout=180, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if not check(os.path.exists(report), f"{name}: the probe wrote no report"):
        return "", ""
    first, _, screen = open(report, encoding="utf-8").read().partition("\n")
    return first, screen


def interrupted(env):
    """Ctrl-C at the password prompt and while the output is written: the code pages are put
    back, and the temporary file goes with the process. (Wine 8 does not pass Ctrl-Break on to
    the console's processes, and closing the console leaves no console to ask.)"""
    cover = os.path.join(WORK, "okladka.png")
    write_png(cover, 64, 48)
    message = os.path.join(WORK, "tekst.txt")
    with open(message, "w") as f:
        f.write("Zażółć gęślą jaźń\n")
    folder = os.path.join(WORK, "dlugie")
    while len(folder) < 280:
        folder = os.path.join(folder, "f" * 60)
    os.makedirs(folder)
    output = os.path.join(folder, "wynik.png")
    # name, what the probe waits for, the arguments after the cover and the message
    cases = (("prompt", "prompt", ["--password-stdin"]),
             ("write", windows_path(os.path.join(folder, ".wynik.png.tmp-*")),
              ["-o", windows_path(output)]))
    held = dict(env, LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT="1")
    for name, wait, extra in cases:
        first, screen = in_console(f"ctrl_c_{name}", held, "c", wait,
                                   ["hide", windows_path(cover), windows_path(message)] + extra,
                                   cli=CLI_PROBED)
        pages, _, status = first.rpartition(" ")
        check(pages == "852 852", f"Ctrl-C, {name}: code pages after it: {first!r}")
        # Wine 8 ends a process on Ctrl-C with status 0, msvcrt's default for a C signal handler
        # with 3, Windows with STATUS_CONTROL_C_EXIT; 98 and 99 are the probe's, waiting in vain.
        check(status in ("0", "3", "c000013a"), f"Ctrl-C, {name}: status {status}: {screen!r}")
    left = glob.glob(os.path.join(folder, ".wynik*"))
    check(not left, f"Ctrl-C during the write left {left} behind")
    check(not os.path.exists(output), "Ctrl-C during the write: the output was written")


def whole_lines(env):
    """The help on standard output and an error on standard error, Polish both, reach the
    console as text, not as a character's bytes one by one."""
    _, screen = in_console("help", env, "none", "-", ["--help"])
    for line in ("  lumenquill-cli hide OKŁADKA PLIK_TEKSTU [--password-stdin] [-o WYJŚCIE]",
                 "Szczegóły: lumenquill-cli POLECENIE --help"):
        check(line in screen.split("\n"), f"--help: no line {line!r} in the console: {screen!r}")
    _, screen = in_console("error", env, "none", "-",
                           ["info", windows_path(os.path.join(WORK, "brak.png"))])
    check("Błąd wczytywania obrazu: " in screen, f"info: no error in the console: {screen!r}")


def typed_password(env):
    """A password typed at the hidden prompt: the revealed text starts on a line of its own,
    not after "Hasło: " (the Enter typed without echo moves nothing)."""
    cover = os.path.join(WORK, "zamek.png")
    write_png(cover, 64, 48)
    sealed = os.path.join(WORK, "zamek_lumenquill.png")
    text = "Zażółć gęślą jaźń"
    with open(os.path.join(WORK, "zamek.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    made = subprocess.run([WINE_RUN, CLI, "hide", windows_path(cover),
                           windows_path(os.path.join(WORK, "zamek.txt")), "--password-stdin"],
                          input="źdźbło".encode(), env=env, capture_output=True, timeout=120)
    if not check(made.returncode == 0, f"hide for the prompt: {made.stderr!r}"):
        return
    first, screen = in_console("typed", env, "type:źdźbło", "prompt",
                               ["reveal", windows_path(sealed)])
    rows = screen.split("\n")
    check(first.endswith(" 0"), f"typed password: {first!r} {screen!r}")
    check("Hasło:" in rows and text in rows, f"typed password: the console shows {rows!r}")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    xvfb, name = start_xvfb("1200x900")
    env = dict(os.environ, DISPLAY=name, LQ_WINEPREFIX=PREFIX)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = None
    try:
        subprocess.run([WINE_RUN, "wineboot", "--init"], env=env, check=True, timeout=120, **quiet)
        # One console for all: a code page the program does not use, then the program ending
        # well, then ending with an error, the code pages read after each.
        pages = os.path.join(WORK, "pages.txt")
        probe, cli, out = windows_path(PROBE), windows_path(CLI), windows_path(pages)
        missing = windows_path(os.path.join(WORK, "brak.png"))
        script = (f"{probe} {out} 852 & {cli} --version >NUL & {probe} {out} & "
                  f"{cli} info {missing} >NUL 2>NUL & {probe} {out}")
        subprocess.run([WINE_RUN, "cmd", "/c", "start", "/wait", "cmd", "/c", script], env=env,
                       timeout=120, **quiet)
        seen = open(pages).read().split("\n")[:-1] if os.path.exists(pages) else []
        check(seen == ["852 852"] * 3, f"code pages before and after the program: {seen}")
        interrupted(env)
        whole_lines(env)
        typed_password(env)

        # Started alone in a console of its own, as Explorer starts it.
        started = subprocess.Popen([WINE_RUN, "cmd", "/c", "start", "/wait", cli], env=env, **quiet)
        time.sleep(8.0)
        check(started.poll() is None, "the console closed at once, without waiting for a key")
        found = subprocess.run(["xdotool", "search", "--name", "lumenquill-cli"], env=env,
                               capture_output=True, text=True).stdout.split()
        if check(bool(found), "no console window"):
            subprocess.run(["xdotool", "key", "--window", found[0], "space"], env=env)
        check(wait_for(lambda: started.poll() is not None, timeout=20.0),
              "a key press did not close the console")
        check(started.poll() == 64, f"status {started.poll()} after the key, wanted 64")
    finally:
        if started is not None and started.poll() is None:
            started.kill()
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX))
        xvfb.terminate()
        xvfb.wait()


main()
sys.exit(1 if failures else 0)
