#!/usr/bin/env python3
"""lumenquill-cli.exe in a Wine console window, as cmd runs it: the console's code pages are the
same after it as before it, whether it ends well or with an error; and started on its own, as a
double click starts it, it keeps its console open with the usage until a key is pressed, then
ends with the usage status.

Usage: wine_console_test.py WINE_RUN CLI_EXE PROBE_EXE WORK_DIR"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import check, failures, start_xvfb, wait_for  # noqa: E402

WINE_RUN, CLI, PROBE, WORK = sys.argv[1:5]
PREFIX = os.path.join(WORK, "prefix")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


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
