#!/usr/bin/env python3
"""Starts an installed program's window under its own Xvfb, checks that the window carries the
desktop entry's class (so the desktop matches it to its menu entry and icon), closes it as a
window manager would and expects exit status 0.

Usage: check_window.py WM_CLASS COMMAND...   ({display} in COMMAND becomes the display's name)"""
import os
import subprocess
import sys
import time

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import close, find_window, start_xvfb  # noqa: E402


def main():
    wm_class, command = sys.argv[1], sys.argv[2:]
    xvfb, name = start_xvfb("1600x1000")
    try:
        d = display.Display(name)
        started = time.monotonic()
        # An X client reaches Xvfb through its abstract socket, from inside a chroot too.
        app = subprocess.Popen([a.replace("{display}", name) for a in command],
                               env=dict(os.environ, DISPLAY=name))
        window = find_window(d, "Lumenquill", 60.0)
        if window is None:
            app.kill()
            print("check_window: no Lumenquill window appeared", file=sys.stderr)
            return 1
        print(f"check_window: window after {time.monotonic() - started:.1f} s")
        got = window.get_wm_class()
        if got != (wm_class, wm_class):
            print(f"check_window: WM_CLASS is {got}, wanted {wm_class}", file=sys.stderr)
            app.kill()
            return 1
        time.sleep(1.0)  # a few frames drawn before closing
        close(d, window)
        try:
            status = app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            app.kill()
            status = None
        if status != 0:
            print(f"check_window: exit status {status}, wanted 0", file=sys.stderr)
            return 1
        print("check_window: closed with status 0")
        return 0
    finally:
        xvfb.terminate()
        xvfb.wait()


sys.exit(main())
