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

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import close, find_window, start_xvfb  # noqa: E402

WIDTH, HEIGHT = 1200, 760
HEADER = (19, 34, 71)  # the header's fill: the first frame is on screen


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
    xvfb, name = start_xvfb(f"{WIDTH + 200}x{HEIGHT + 200}")
    try:
        d = display.Display(name)
        app = subprocess.Popen([binary], env=dict(os.environ, DISPLAY=name))
        window = find_window(d, "Lumenquill", 30.0)
        if window is None:
            raise RuntimeError("no window named Lumenquill")
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y
        deadline = time.monotonic() + 30
        while grab(d, ox + 5, oy + 5, 1, 1)[1:] != bytes(HEADER):
            if time.monotonic() > deadline:
                raise RuntimeError("the first frame never came")
            time.sleep(0.05)
        time.sleep(1.0)  # a few more frames: the header picture and fonts settle
        write_png(output, WIDTH, HEIGHT, grab(d, ox, oy, WIDTH, HEIGHT))
        close(d, window)
        app.wait(timeout=10)
        print(f"{output}: {WIDTH} x {HEIGHT}")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
