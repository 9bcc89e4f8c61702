#!/usr/bin/env python3
"""Starts an installed program's window under its own Xvfb, checks that the window carries the
desktop entry's class (so the desktop matches it to its menu entry and icon), closes it as a
window manager would and expects exit status 0.

Usage: check_window.py WM_CLASS COMMAND...   ({display} in COMMAND becomes the display's name)"""
import os
import subprocess
import sys
import time

from Xlib import X, display, protocol


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return proc, ":" + number.decode().strip()


def find_window(d, name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in d.screen().root.query_tree().children:
            try:
                if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:  # window vanished while looking
                pass
        time.sleep(0.05)
    return None


def main():
    wm_class, command = sys.argv[1], sys.argv[2:]
    xvfb, name = start_xvfb()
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
        wm_protocols = d.intern_atom("WM_PROTOCOLS")
        wm_delete = d.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0])))
        d.flush()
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
