#!/usr/bin/env python3
"""lumenquill.exe under Wine in Xvfb: it starts with its icon at 16 and 32 px and draws the same
fills as on Linux, "załaduj obraz" opens the shell's open-file dialog, a cover chosen through it
and a typed message give a file that the Linux build reveals, a click on "Dziennik zdarzeń"
switches the page, and closing the window ends the process with status 0.

Usage: wine_window_test.py WINE_RUN LUMENQUILL_EXE LINUX_CLI WORK_DIR LUMENQUILL_PROBED_EXE"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import check, close, failures, pixel, row, start_xvfb, wait_for  # noqa: E402

# EXE_PROBED: the window's test build, whose writes the environment can hold back.
WINE_RUN, EXE, LINUX_CLI, WORK, EXE_PROBED = sys.argv[1:6]
MESSAGE = "Tajne z Wine, 42 razy"


def windows_named(d, predicate):
    found = []
    for w in d.screen().root.query_tree().children:
        try:
            name = w.get_wm_name()
            if name and predicate(name) and w.get_attributes().map_state == X.IsViewable:
                found.append(w)
        except Exception:  # window vanished while looking
            pass
    return found


def save_screen(d, path):
    """The whole screen as a PNG, to see what a failure looked like."""
    geometry = d.screen().root.get_geometry()
    w, h = geometry.width, geometry.height
    raw = d.screen().root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    rows = b"".join(b"\0" + bytes(c for i in range(y * w * 4, (y + 1) * w * 4, 4)
                                   for c in (raw[i + 2], raw[i + 1], raw[i])) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def click(env, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
    time.sleep(0.3)


def write_png(path, width, height):
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


COVER = os.path.join(WORK, "okladka.png")
OUTPUT = os.path.join(WORK, "okladka_lumenquill.png")


def ended_session_during_a_hide(d, env, log):
    """A logoff or shutdown while the window writes its output leaves no temporary file: the
    hide is held just before the file takes its name, and the process is ended meanwhile as a
    forced logoff ends it, with no chance to clean up."""
    cover = os.path.join(WORK, "sesja.png")
    write_png(cover, 64, 48)
    held = dict(env, LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT="1")
    app = subprocess.Popen([WINE_RUN, EXE_PROBED], env=held, stderr=log)
    found = wait_for(lambda: windows_named(d, lambda n: n == "Lumenquill"), timeout=60.0)
    if not check(bool(found), "the window did not appear a second time"):
        return app
    window = found[0]
    wait_for(lambda: (window.get_geometry().width, window.get_geometry().height) == (1200, 760),
             timeout=10.0)
    origin = window.translate_coords(d.screen().root, 0, 0)
    ox, oy = -origin.x, -origin.y
    wait_for(lambda: pixel(d, ox + 5, oy + 5) == (19, 34, 71), timeout=30.0)
    click(env, ox + 348, oy + 299)
    named = lambda n: n == "Wybierz obraz"  # noqa: E731
    if not check(bool(wait_for(lambda: windows_named(d, named), timeout=30.0)),
                 "no file dialog in the second window"):
        return app
    time.sleep(1.0)
    subprocess.run(["xdotool", "type", "--delay", "30", "Z:" + cover.replace("/", "\\")], env=env,
                   check=True)
    subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
    check(wait_for(lambda: not windows_named(d, named), timeout=15.0), "the file dialog stayed")
    check(wait_for(lambda: pixel(d, ox + 282, oy + 580) == (243, 246, 250), timeout=15.0),
          "no preview of the second cover")
    click(env, ox + 100, oy + 177)
    click(env, ox + 700, oy + 450)
    subprocess.run(["xdotool", "type", "--delay", "40", "koniec sesji"], env=env, check=True)
    time.sleep(0.5)
    click(env, ox + 100, oy + 133)
    click(env, ox + 348, oy + 470)
    pattern = os.path.join(WORK, ".sesja_lumenquill.png.tmp-*")
    if not check(bool(wait_for(lambda: glob.glob(pattern), timeout=30.0)),
                 "the hide wrote no temporary file"):
        return app
    subprocess.run([WINE_RUN, "taskkill", "/f", "/im", os.path.basename(EXE_PROBED)], env=env,
                   timeout=120, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    check(wait_for(lambda: app.poll() is not None, timeout=20.0), "the window was not ended")
    check(wait_for(lambda: not glob.glob(pattern), timeout=20.0),
          f"the forced end left {glob.glob(pattern)} behind")
    check(not os.path.exists(os.path.join(WORK, "sesja_lumenquill.png")),
          "the output was written although the session ended")
    return app


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    write_png(COVER, 96, 64)
    xvfb, name = start_xvfb("1600x1000")
    app = None
    try:
        # A prefix of its own: Wine's desktop takes its size from the display it first met, and
        # the shared prefix of the other tests met none.
        env = dict(os.environ, DISPLAY=name, LQ_WINEPREFIX=os.path.join(WORK, "prefix"))
        subprocess.run([WINE_RUN, "wineboot", "--init"], env=env, check=True, timeout=120,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d = display.Display(name)
        started = time.monotonic()
        log = open(os.path.join(WORK, "stderr.txt"), "wb")
        app = subprocess.Popen([WINE_RUN, EXE], env=env, stderr=log)
        found = wait_for(lambda: windows_named(d, lambda n: n == "Lumenquill"), timeout=60.0)
        check(bool(found), "the window did not appear")
        if not found:
            return
        window = found[0]
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y

        def at(x, y):
            return pixel(d, ox + int(x), oy + int(y))

        first = wait_for(lambda: at(5, 5) == (19, 34, 71), timeout=30.0)
        first_frame = time.monotonic() - started
        check(first, f"no first frame: the header is {at(5, 5)}")
        # Wine may map the window before giving it its final size.
        wait_for(lambda: (window.get_geometry().width, window.get_geometry().height) == (1200, 760),
                 timeout=5.0)
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y
        geometry = window.get_geometry()
        check((geometry.width, geometry.height) == (1200, 760),
              f"inner size {geometry.width} x {geometry.height}, wanted 1200 x 760")
        # The title bar's and the taskbar's icons come at their own sizes, not the 256 px image.
        icon = window.get_full_property(d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        values, sizes = list(icon.value) if icon else [], set()
        while len(values) >= 2:
            sizes.add((values[0], values[1]))
            values = values[2 + values[0] * values[1]:]
        check({(16, 16), (32, 32)} <= sizes, f"window icon sizes {sorted(sizes)}")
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
            check(got == colour, f"{what} at ({x}, {y}) is {got}, wanted {colour}")

        # "załaduj obraz" on the first page opens the shell's dialog; the cover's path is typed
        # into its name field, as Windows shows it under Wine.
        click(env, ox + 348, oy + 299)
        dialog = wait_for(lambda: windows_named(d, lambda n: "obraz" in n.lower() and n != "Lumenquill"),
                          timeout=30.0)
        check(bool(dialog), "clicking 'załaduj obraz' showed no file dialog")
        if not dialog:
            save_screen(d, "wine_window_no_dialog.png")
            return
        check(dialog[0].get_wm_name() == "Wybierz obraz", f"dialog title {dialog[0].get_wm_name()!r}")
        time.sleep(1.0)
        windows_path = "Z:" + COVER.replace("/", "\\")
        subprocess.run(["xdotool", "type", "--delay", "30", windows_path], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        check(wait_for(lambda: not windows_named(d, lambda n: n == "Wybierz obraz"), timeout=15.0),
              "the file dialog did not close after the path was typed")
        check(wait_for(lambda: at(282, 580) == (243, 246, 250), timeout=15.0),
              "no preview after choosing the cover")

        # The message on its page, then "Zaszyfruj" on the first page writes the file.
        click(env, ox + 100, oy + 177)
        click(env, ox + 700, oy + 450)
        subprocess.run(["xdotool", "type", "--delay", "40", MESSAGE], env=env, check=True)
        time.sleep(0.5)
        click(env, ox + 100, oy + 133)
        click(env, ox + 348, oy + 470)
        check(wait_for(lambda: os.path.exists(OUTPUT), timeout=30.0), "no output file was written")
        time.sleep(1.0)  # the dialog takes no answer within a double click of appearing
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        if os.path.exists(OUTPUT):
            revealed = subprocess.run([LINUX_CLI, "reveal", OUTPUT], capture_output=True, timeout=60)
            check(revealed.returncode == 0, f"Linux reveal status {revealed.returncode}: {revealed.stderr!r}")
            check(revealed.stdout.decode("utf-8", "replace").rstrip("\n") == MESSAGE,
                  f"Linux revealed {revealed.stdout!r}, typed {MESSAGE!r}")
        else:
            save_screen(d, "wine_window_no_output.png")

        # The last navigation item, "Dziennik zdarzeń", shows the dark console.
        click(env, ox + 100, oy + 397)

        def console_shown():
            return any(row(d, oy + y, ox + 260, ox + 1160).count((15, 23, 42)) > 600
                       for y in range(200, 500, 4))

        check(wait_for(console_shown, timeout=10.0), "clicking 'Dziennik zdarzeń' did not show the console")

        close(d, window)
        try:
            status = app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            app.kill()
            status = None
        check(status == 0, f"exit status after closing is {status}, wanted 0")
        print(f"figures: first frame under Wine after {first_frame * 1000:.0f} ms")

        app = ended_session_during_a_hide(d, env, log)
    finally:
        if app is not None and app.poll() is None:
            app.kill()
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.join(WORK, "prefix")))
        xvfb.terminate()
        xvfb.wait()


main()
sys.exit(1 if failures else 0)
