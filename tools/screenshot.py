#!/usr/bin/env python3
"""Takes the screenshot of the software-centre listing from the real window under Xvfb: the
program as it opens, at 100 %, written as an RGB PNG (assets/screenshot.png).

Usage: screenshot.py LUMENQUILL [OUTPUT.png]"""
import os
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, display, protocol

WIDTH, HEIGHT = 1200, 760
HEADER = (19, 34, 71)  # the header's fill: the first frame is on screen


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{WIDTH + 200}x{HEIGHT + 200}x24",
         "-nolisten", "tcp"],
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


def find_window(d, name, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in d.screen().root.query_tree().children:
            try:
                if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:  # window vanished while looking
                pass
        time.sleep(0.05)
    raise RuntimeError(f"no window named {name}")


def grab(d, x, y, width, height):
    raw = d.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    rows = []
    for r in range(height):
        line = raw[r * width * 4:(r + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]  # BGRX
        rows.append(b"\0" + bytes(rgb))
    return b"".join(rows)


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    binary = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) > 2 else "assets/screenshot.png"
    xvfb, name = start_xvfb()
    try:
        d = display.Display(name)
        app = subprocess.Popen([binary], env=dict(os.environ, DISPLAY=name))
        window = find_window(d, "Lumenquill")
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y
        deadline = time.monotonic() + 30
        while grab(d, ox + 5, oy + 5, 1, 1)[1:] != bytes(HEADER):
            if time.monotonic() > deadline:
                raise RuntimeError("the first frame never came")
            time.sleep(0.05)
        time.sleep(1.0)  # a few more frames: the header picture and fonts settle
        write_png(output, WIDTH, HEIGHT, grab(d, ox, oy, WIDTH, HEIGHT))
        wm_protocols = d.intern_atom("WM_PROTOCOLS")
        wm_delete = d.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0])))
        d.flush()
        app.wait(timeout=10)
        print(f"{output}: {WIDTH} x {HEIGHT}")
    finally:
        xvfb.terminate()
        xvfb.wait()


main()
