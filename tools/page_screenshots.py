#!/usr/bin/env python3
"""Takes every page of the real window under Xvfb in one language, at 100 % and at 200 %, as
a person would see them: a cover loaded and a message typed, an image with a message opened and
read back, the help pages and the log. Writes OUTPUT_DIR/<page>-<100|200>.png.

Usage: page_screenshots.py LUMENQUILL LUMENQUILL_CLI LANG OUTPUT_DIR"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from screenshot import grab, write_png  # noqa: E402
from window_driver import close_window, start_window, xdotool  # noqa: E402
from xsession import set_scale, start_xvfb, wait_for  # noqa: E402

WIDTH, HEIGHT = 1200, 760
# The navigation items' centres at 100 %, top to bottom.
NAV_X, NAV_TOP, NAV_STEP = 100, 133, 44
SELECTED = (219, 232, 250)  # a selected navigation item's fill
PAGES = ["encode-cover-page", "encode-message-page", "decode-image-page", "decoded-text-page",
         "how-it-works-page", "instructions-page", "event-log-page"]
# Typed into the window key by key: plain letters, which xdotool types on any keyboard map.
MESSAGE = {
    "en": "A walk by the lake at seven. Bring the map.",
    "pl": "Spacer nad jeziorem o siodmej. Wez mape.",
}


def landscape(path, width=1600, height=1200):
    """A sky, a sun and a meadow: a cover a person might choose."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            if (x - 1100) ** 2 + (y - 300) ** 2 < 120 ** 2:
                rows += bytes((255, 214, 90))
            elif y > height * 0.7 + 40 * ((x / width) - 0.5) ** 2 * 4:
                rows += bytes((60 + y % 7, 140 + (x + y) % 11, 70))
            else:
                t = y / (height * 0.7)
                rows += bytes((int(90 + 120 * t), int(150 + 80 * t), 235))
    write_png(path, width, height, bytes(rows))


def shoot(d, w, scale, path):
    # The pointer off every widget, so nothing shows hovered; then a few frames to settle.
    xdotool(w.env, "mousemove", str(w.ox + int(600 * scale)), str(w.oy + int(10 * scale)))
    time.sleep(1.0)
    size = (int(WIDTH * scale), int(HEIGHT * scale))
    write_png(path, *size, grab(d, w.ox, w.oy, *size))
    print(path)


def wait_until_still(d, w, area, interval=2.0, timeout=120.0):
    """Waits until the window's area [x, y, width, height] looks the same twice running."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        now = grab(d, w.ox + area[0], w.oy + area[1], area[2], area[3])
        if now == last:
            return
        last = now
        time.sleep(interval)
    raise RuntimeError("the window never settled")


def open_page(w, scale, index):
    """Clicks the navigation item, then waits until it shows selected: at 200 % under Xvfb the
    window may still be working through earlier input."""
    x, y = int(NAV_X * scale), int((NAV_TOP + NAV_STEP * index) * scale)
    w.click(x, y)
    if not wait_for(lambda: w.pixel(int(20 * scale), y) == SELECTED, 60.0):
        raise RuntimeError(f"the page {PAGES[index]} did not open")


def run(binary, cli, lang, out_dir, work, scale):
    from Xlib import display
    xvfb, name = start_xvfb()
    try:
        d = display.Display(name)
        set_scale(d, scale)
        env = dict(os.environ, DISPLAY=name, HOME=work, LUMENQUILL_LANG=lang)
        tag = f"{int(scale * 100)}"
        cover = os.path.join(work, "lake_at_dawn.png")
        app, w = start_window(binary, d, env, [cover])
        shoot(d, w, scale, os.path.join(out_dir, f"{PAGES[0]}-{tag}.png"))
        open_page(w, scale, 1)
        w.click(int(700 * scale), int(450 * scale))
        xdotool(env, "type", "--delay", "60", MESSAGE[lang])
        # Every key taken before the picture: the counter beside "Load text…" stops changing.
        wait_until_still(d, w, [int(v * scale) for v in (426, 278, 300, 18)])
        shoot(d, w, scale, os.path.join(out_dir, f"{PAGES[1]}-{tag}.png"))
        for index in (4, 5, 6):
            open_page(w, scale, index)
            shoot(d, w, scale, os.path.join(out_dir, f"{PAGES[index]}-{tag}.png"))
        close_window(app, w)

        hidden = os.path.join(work, "lake_at_dawn_lumenquill.png")
        # An image with a message opens read back; its own page shows the image.
        app, w = start_window(binary, d, env, [hidden])
        time.sleep(1.0)
        for index in (2, 3):
            open_page(w, scale, index)
            shoot(d, w, scale, os.path.join(out_dir, f"{PAGES[index]}-{tag}.png"))
        close_window(app, w)
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    binary, cli, lang, out_dir = (os.path.abspath(a) if i != 2 else a
                                  for i, a in enumerate(sys.argv[1:5]))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        cover = os.path.join(work, "lake_at_dawn.png")
        landscape(cover)
        message = os.path.join(work, "message.txt")
        with open(message, "w", encoding="utf-8") as f:
            f.write(MESSAGE[lang] + "\n")
        subprocess.run([cli, "hide", cover, message], check=True, stdout=subprocess.DEVNULL)
        for scale in (1, 2):
            run(binary, cli, lang, out_dir, work, scale)


if __name__ == "__main__":
    main()
