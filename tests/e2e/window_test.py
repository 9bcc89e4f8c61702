#!/usr/bin/env python3
"""The real window under Xvfb at 100 % and 200 %: it starts, has its size, draws its panels in
their colours with crisp one-point strokes and the layout's gaps, answers real clicks, closes
with status 0, and fails cleanly without a display."""
import os
import subprocess
import sys
import time

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (check, close, column, failures, find_window, pixel, row,  # noqa: E402
                      runs, set_scale, start_xvfb, wait_for)

BINARY = sys.argv[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def click(env, x, y):
    """A real click through xdotool: press and release arrive back to back."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)


def button_rows(d, x, y0, y1, height):
    """(top, bottom) screen rows of the first blue button exactly height pixels tall on the
    column, or None."""
    for start, n in runs(column(d, x, y0, y1), (37, 99, 235)):
        if n == height:
            return y0 + start, y0 + start + n
    return None


def label_offset(d, left, right, width, rows):
    """Vertical centre of the ink right of a button, less the centre of the button's own
    letters: the button spans left to left + width on the given rows, its corners excluded."""
    top, bottom = rows
    letters, ink = [], []
    for y in range(top, bottom):
        line = row(d, y, left, right)
        if any(p != (37, 99, 235) for p in line[width // 10:width - width // 10]):
            letters.append(y)
        if any(p != (255, 255, 255) for p in line[width + 1:]):
            ink.append(y)
    if not letters or not ink:
        return float("inf")
    return (ink[0] + ink[-1]) / 2 - (letters[0] + letters[-1]) / 2


def ink_width(d, y0, y1, x0, x1, background):
    """Pixels from the first to the last column holding anything but the background."""
    xs = [i for y in range(y0, y1) for i, p in enumerate(row(d, y, x0, x1)) if p != background]
    return max(xs) - min(xs) + 1 if xs else 0


# Text widths in points per scale, compared once both scales ran.
text_widths = {}


def run_window(scale):
    xvfb, name = start_xvfb()
    tag = f"{scale * 100} %: "

    def s(v):
        return int(v * scale)

    def expect(condition, message):
        check(condition, tag + message)

    figures = []
    try:
        env = dict(os.environ, DISPLAY=name)
        d = display.Display(name)
        set_scale(d, scale)
        started = time.monotonic()
        app = subprocess.Popen([BINARY], env=env, stderr=subprocess.PIPE)
        window = find_window(d, "Lumenquill")
        expect(window is not None, "the window did not appear")
        if window is None:
            app.kill()
            return
        # First frame: the header's fill is on screen.
        wait_for(lambda: pixel(d, 5, 5) == (19, 34, 71), timeout=20.0)
        first_frame = time.monotonic() - started
        geometry = window.get_geometry()
        expect((geometry.width, geometry.height) == (s(1200), s(760)),
               f"inner size {geometry.width} x {geometry.height}, wanted {s(1200)} x {s(760)}")
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y

        def at(x, y):
            return pixel(d, ox + s(x), oy + s(y))

        expected = [
            ("header", 5, 5, (19, 34, 71)), ("header bottom", 600, 70.5, (19, 34, 71)),
            ("header separator", 600, 71.5, (190, 190, 190)),
            ("navigation", 5, 400, (238, 243, 250)), ("navigation edge", 228.5, 400, (238, 243, 250)),
            ("navigation separator", 229.5, 400, (190, 190, 190)),
            ("central area", 231, 400, (244, 247, 251)), ("central area", 1195, 700, (244, 247, 251)),
            ("status separator", 600, 726.5, (190, 190, 190)), ("status bar", 235, 740, (235, 240, 248)),
            ("status outline", 600, 759.5, (215, 225, 238)), ("page card", 700, 215, (255, 255, 255)),
        ]
        for what, x, y, colour in expected:
            got = at(x, y)
            expect(got == colour, f"{what} at ({x}, {y}) is {got}, wanted {colour}")

        # The "Zaszyfruj" row: the note's letters centred on the button's, and the card ending
        # 6 + 16 + 24 points below the button.
        zaszyfruj = button_rows(d, ox + s(290), oy + s(150), oy + s(700), s(36))
        expect(zaszyfruj is not None, "no 36-point blue button found")
        if zaszyfruj is not None:
            offset = label_offset(d, ox + s(278), ox + s(1000), s(140), zaszyfruj)
            expect(abs(offset) <= s(1), f"note beside 'Zaszyfruj' {offset} px off the button's centre")
            below = column(d, ox + s(700), zaszyfruj[1], zaszyfruj[1] + s(80))
            card_end = next((i for i, p in enumerate(below) if p == (244, 247, 251)), None)
            expect(card_end == s(46), f"card ends {card_end} px below 'Zaszyfruj', wanted {s(46)}")
            figures.append(f"{scale * 100} %: Zaszyfruj note {offset:+.1f} px, card {card_end} px below")
            note = ink_width(d, zaszyfruj[0], zaszyfruj[1], ox + s(420), ox + s(1100), (255, 255, 255))
            text_widths.setdefault("12-point note", {})[scale] = note / scale
        # The note box is as wide as its 12.5-point text and 2 x 14 points of margin.
        box = max((n for _, n in runs(row(d, oy + s(222), ox + s(260), ox + s(1180)), (239, 246, 255))),
                  default=0)
        text_widths.setdefault("12.5-point info note", {})[scale] = (box + 2 * s(1)) / scale - 28

        # Crisp one-point strokes: the card's top edge and the navigation separator are exactly
        # one point of their colour, between the fills on either side.
        edge = column(d, ox + s(700), oy + s(150), oy + s(170))
        card = runs(edge, (226, 232, 240))
        expect(len(card) == 1 and card[0][1] == s(1), f"card edge {card}: wanted one run of {s(1)} px")
        if len(card) == 1:
            before, after = edge[card[0][0] - 1], edge[card[0][0] + card[0][1]]
            expect((before, after) == ((244, 247, 251), (255, 255, 255)),
                   f"card edge between {before} and {after}")
        nav = column(d, ox + s(100), oy + s(420), oy + s(460))
        expect([n for _, n in runs(nav, (190, 190, 190))] == [s(1)],
               f"navigation separator runs {runs(nav, (190, 190, 190))}")

        if scale == 1:
            # Idle: no frames, so next to no CPU.
            before = cpu_seconds(app.pid)
            time.sleep(10)
            idle_cpu = cpu_seconds(app.pid) - before

        # The selected item's fill, before and after a real click on the last item: the items
        # follow each other at 36 + 6 + 2 points.
        fill = (219, 232, 250)
        def fill_top():
            rows = runs(column(d, ox + s(20), oy + s(80), oy + s(460)), fill)
            return rows[0][0] if rows else None
        first_top = fill_top()
        click(env, ox + s(100), oy + s(397))
        def console_shown():
            return any(row(d, oy + y, ox + s(260), ox + s(1160)).count((15, 23, 42)) > s(600)
                       for y in range(s(200), s(500), 4))
        console = wait_for(console_shown)
        expect(console, "clicking 'Dziennik zdarzeń' did not show the console")
        last_top = fill_top()
        expect(first_top is not None and last_top is not None and
               last_top - first_top == 6 * s(44),
               f"navigation fills start at {first_top} and {last_top}, wanted {6 * s(44)} apart")

        # Toolbar to console: 12 points of space plus the item spacing.
        line = column(d, ox + s(330), oy + s(200), oy + s(300))
        button = runs(line, (203, 213, 225))
        frame = runs(line, (30, 41, 59))
        if button and frame:
            gap = frame[-1][0] - (button[-1][0] + button[-1][1])
            expect(gap == s(18), f"toolbar to console gap {gap}, wanted {s(18)}")
        else:
            expect(False, f"toolbar button {button} or console frame {frame} not found")

        # The unticked check box keeps a visible outline in the idle stroke colour.
        click(env, ox + s(556), oy + s(233))
        subprocess.run(["xdotool", "mousemove", str(ox + s(900)), str(oy + s(600))], env=env,
                       check=True)
        def unticked_box():
            box = column(d, ox + s(556), oy + s(214), oy + s(252))
            return [n for _, n in runs(box, (203, 213, 225))], runs(box, (243, 246, 250))

        wait_for(lambda: unticked_box()[0] == [s(1), s(1)] and len(unticked_box()[1]) == 1)
        outline, inside = unticked_box()
        expect(outline == [s(1), s(1)] and len(inside) == 1,
               f"unticked box: outline runs {outline}, inside {inside}")

        # The message page's counter line, centred on "załaduj tekst" likewise.
        click(env, ox + s(100), oy + s(177))
        load_text = wait_for(lambda: button_rows(d, ox + s(290), oy + s(150), oy + s(400), s(32)))
        expect(load_text is not None, "no 'załaduj tekst' button on the message page")
        if load_text is not None:
            offset = label_offset(d, ox + s(278), ox + s(1000), s(140), load_text)
            expect(abs(offset) <= s(1), f"counter line {offset} px off the button's centre")
            figures.append(f"counter line {offset:+.1f} px")

        close(d, window)
        try:
            status = app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
            status = None
        expect(status == 0, f"exit status after closing is {status}, wanted 0")
        print("figures: " + "; ".join(figures))
        if scale == 1:
            print(f"figures: first frame after {first_frame * 1000:.0f} ms; "
                  f"CPU over 10 idle seconds {idle_cpu * 1000:.0f} ms")
    finally:
        xvfb.terminate()
        xvfb.wait()


def small_screen(scale):
    """A 1920 x 1080 screen at 150 % and 200 %: the window opens within it, as large as the
    pages want where there is room, and still draws its header and status bar."""
    tag = f"{scale * 100:g} % on 1920 x 1080: "
    xvfb, name = start_xvfb("1920x1080")
    app = None
    try:
        d = display.Display(name)
        set_scale(d, scale)
        app = subprocess.Popen([BINARY], env=dict(os.environ, DISPLAY=name))
        window = find_window(d, "Lumenquill")
        if not check(window is not None, tag + "no window"):
            return
        wait_for(lambda: pixel(d, 5, 5) == (19, 34, 71), timeout=20.0)
        time.sleep(0.5)
        geometry = window.get_geometry()
        origin = window.translate_coords(d.screen().root, 0, 0)
        x, y = -origin.x, -origin.y
        check(x >= 0 and y >= 0 and x + geometry.width <= 1920 and y + geometry.height <= 1080,
              f"{tag}the window at ({x}, {y}), {geometry.width} x {geometry.height}, leaves the screen")
        check(geometry.width == min(int(1200 * scale), 1920),
              f"{tag}width {geometry.width}, wanted {min(int(1200 * scale), 1920)}")
        bottom = y + geometry.height - 1
        check(pixel(d, x + 5, y + 5) == (19, 34, 71) and
              pixel(d, x + 600, bottom) == (215, 225, 238),
              f"{tag}the header or the status bar's outline is not drawn")
        close(d, window)
        app.wait(timeout=10)
    finally:
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()


def main():
    run_window(1)
    run_window(2)
    small_screen(1.5)
    small_screen(2)
    # Advances follow the size: the same text is as many points wide at both scales.
    for what, by_scale in text_widths.items():
        one, two = by_scale.get(1, 0), by_scale.get(2, 0)
        check(two > 0 and abs(one / two - 1) <= 0.05,
              f"{what}: {one:.1f} points wide at 100 %, {two:.1f} at 200 %")
        print(f"figures: {what} {one:.1f} pt at 100 %, {two:.1f} pt at 200 %")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    headless = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=30)
    check(headless.returncode == 1, f"without a display the status is {headless.returncode}")
    check(headless.stderr.startswith("Nie można otworzyć okna: brak ekranu (DISPLAY).\n"),
          f"stderr without a display: {headless.stderr!r}")


main()
sys.exit(1 if failures else 0)
