#!/usr/bin/env python3
"""Hiding and revealing end to end in the real window under Xvfb, as a person does it.
Hiding: the cover chosen in the real GTK dialog, a message with Polish letters typed, a password
set, "Zaszyfruj" clicked, "Gotowe" confirmed; lumenquill-cli reveals exactly the typed message,
and a second click is refused, leaving the file byte for byte as it was. Revealing: the file
just written, loaded on the decoding side, asks for its password and shows the message; an
image protected by lumenquill-cli likewise, its text copied to the X clipboard, then cleared."""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gtk_dialog  # noqa: E402
import xsession  # noqa: E402
from xsession import check, close, failures, find_window, pixel, wait_for  # noqa: E402

BINARY, CLI = sys.argv[1], sys.argv[2]
MESSAGE = "Zażółć gęślą jaźń — wiadomość testowa 123"
PASSWORD = "hasło-Żółw 42"
CLI_MESSAGE = "Spotkanie o 7:00 przy moście — ściśle tajne"
CLI_PASSWORD = "źdźbło"


def write_png(path, width, height):
    rows = b"".join(
        b"\0" + b"".join(bytes(((x * 7 + y * 3) % 256, (x * 5) % 256, (y * 11) % 256))
                         for x in range(width))
        for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=dict(env, LC_ALL="C.UTF-8"), check=True)


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    xvfb, name = gtk_dialog.start_xvfb()
    work = tempfile.mkdtemp(prefix="lq_hide_e2e_")
    try:
        cover = os.path.join(work, "okładka.png")
        write_png(cover, 96, 64)
        output = os.path.join(work, "okładka_lumenquill.png")
        env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=name), os.path.join(work, "home"))
        d = display.Display(name)
        cli_image = os.path.join(work, "od_cli.png")
        write_png(os.path.join(work, "od.png"), 64, 64)
        with open(os.path.join(work, "m.txt"), "w", encoding="utf-8") as f:
            f.write(CLI_MESSAGE)
        made = subprocess.run([CLI, "hide", os.path.join(work, "od.png"), os.path.join(work, "m.txt"),
                               "--password-stdin", "-o", cli_image],
                              input=CLI_PASSWORD.encode(), capture_output=True, timeout=60)
        check(made.returncode == 0, f"lumenquill-cli hide: {made.stderr!r}")
        gtk_dialog.add_keys(d, MESSAGE + PASSWORD + cover + CLI_PASSWORD)
        app = subprocess.Popen([BINARY], env=env)
        window = find_window(d, "Lumenquill")
        check(window is not None, "the window did not appear")
        if window is None:
            app.kill()
            return
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y
        wait_for(lambda: pixel(d, ox + 5, oy + 5) == (19, 34, 71), 20.0)

        def click(x, y):
            # The pointer arrives from beside the target, as a hand moves it.
            xdotool(env, "mousemove", str(ox + x - 5), str(oy + y - 3))
            time.sleep(0.1)
            xdotool(env, "mousemove", str(ox + x), str(oy + y), "click", "1")
            time.sleep(0.3)

        def column(x, y0, y1):
            return xsession.column(d, ox + x, oy + y0, oy + y1)

        def focused_field(x, y0, y1):  # an active field's outline is the accent blue
            return wait_for(lambda: any(b > 200 and r < 90 and g < 140 for r, g, b in column(x, y0, y1)))

        def selected(y):  # the navigation item at y has the selected fill
            return wait_for(lambda: pixel(d, ox + 20, oy + y) == (219, 232, 250))

        def dimmed():  # the dialog's backdrop darkens the navigation panel
            return pixel(d, ox + 5, oy + 600) != (238, 243, 250)

        def answer_dialog():
            """Enter on a dialog once it has stood longer than a double click: sooner, its OK
            takes the press for a repeat of the one that raised it."""
            time.sleep(0.5)
            xdotool(env, "windowfocus", "--sync", str(window.id))
            xdotool(env, "key", "Return")

        # The cover, through the real dialog.
        click(348, 299)
        chooser = gtk_dialog.find_dialog(d, "Wybierz obraz")
        check(chooser is not None, "the dialog 'Wybierz obraz' did not appear")
        if chooser is None:
            return
        gtk_dialog.type_path(env, chooser, cover)
        check(wait_for(lambda: not gtk_dialog.is_viewable(chooser)), "the dialog did not close")
        # The preview frame appears below the page's rows.
        check(wait_for(lambda: pixel(d, ox + 282, oy + 560) == (243, 246, 250)),
              "no preview after choosing the cover")

        # The message, typed on its page.
        click(100, 177)
        check(selected(177), "the message page was not selected")
        click(700, 450)
        check(focused_field(700, 300, 460), "the message field did not take the focus")
        xdotool(env, "type", "--delay", "40", MESSAGE)
        time.sleep(0.5)

        # Password on, typed, then Zaszyfruj; Enter confirms "Gotowe".
        click(100, 133)
        check(selected(133), "the encoding page was not selected")
        click(290, 375)
        check(wait_for(lambda: (15, 23, 42) in column(290, 364, 387)), "the box was not ticked")
        click(580, 414)
        check(focused_field(580, 396, 406), "the password field did not take the focus")
        xdotool(env, "type", "--delay", "40", PASSWORD)
        time.sleep(0.3)
        click(348, 470)
        check(wait_for(lambda: os.path.exists(output), 30.0), "no output file was written")
        check(wait_for(dimmed), "no dialog after hiding")
        answer_dialog()
        check(wait_for(lambda: not dimmed()), "Enter did not close the dialog")

        if os.path.exists(output):
            revealed = subprocess.run([CLI, "reveal", output, "--password-stdin"],
                                      input=PASSWORD.encode(), capture_output=True, timeout=60)
            check(revealed.returncode == 0, f"reveal exit {revealed.returncode}: {revealed.stderr!r}")
            check(revealed.stdout.decode("utf-8", "replace").rstrip("\n") == MESSAGE,
                  f"revealed {revealed.stdout!r}, typed {MESSAGE!r}")

            # Again: "Plik już istnieje", and the file stays as it was.
            before = sha(output)
            click(348, 470)
            check(wait_for(dimmed), "no dialog after the second click")
            check(sha(output) == before, "the second click changed the written file")
            answer_dialog()
            wait_for(lambda: not dimmed())

        def reveal(path, password):
            """Loads path on the decoding page, answers the prompt, lands on the decoded text."""
            click(100, 221)
            check(selected(221), "the decoding page was not selected")
            click(348, 299)
            chooser = gtk_dialog.find_dialog(d, "Wybierz obraz do odczytania")
            check(chooser is not None, "the dialog 'Wybierz obraz do odczytania' did not appear")
            if chooser is None:
                return False
            gtk_dialog.type_path(env, chooser, path)
            check(wait_for(dimmed), "no 'Wymagane hasło' dialog")
            answer_dialog()
            check(wait_for(lambda: not dimmed()), "the dialog stayed")
            check(wait_for(lambda: pixel(d, ox + 700, oy + 345) == (254, 243, 199)),
                  "no password prompt")
            click(580, 417)
            check(focused_field(580, 400, 406), "the password field did not take the focus")
            xdotool(env, "type", "--delay", "40", password)
            time.sleep(0.3)
            click(775, 417)
            return check_shown()

        def check_shown():
            shown = wait_for(lambda: pixel(d, ox + 20, oy + 265) == (219, 232, 250), 30.0)
            check(shown, "the decoded text page was not shown")
            return shown

        def clipboard():
            got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                                 capture_output=True, timeout=10)
            return got.stdout

        # The full circle: what was hidden above comes back in the same window.
        if os.path.exists(output) and reveal(output, PASSWORD):
            click(446, 299)
            check(wait_for(lambda: clipboard() == MESSAGE.encode()),
                  f"clipboard holds {clipboard()!r}, wanted the hidden message")

        # An image protected by lumenquill-cli; its text copied, then cleared.
        if os.path.exists(cli_image) and reveal(cli_image, CLI_PASSWORD):
            click(446, 299)
            check(wait_for(lambda: clipboard() == CLI_MESSAGE.encode()),
                  f"clipboard holds {clipboard()!r}, wanted the CLI's message")
            click(328, 299)
            click(446, 299)
            check(wait_for(lambda: clipboard() == b""), "after czyść the copied text is not empty")

        close(d, window)
        try:
            status = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            app.kill()
            status = None
        check(status == 0, f"exit status after closing is {status}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])


main()
sys.exit(1 if failures else 0)
