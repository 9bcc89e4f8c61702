#!/usr/bin/env python3
"""The window started with an image, as "Open with", a file manager or a file dropped on the
program's icon start it: an image with a message opens on its text, a sealed one on
"Dekodowanie" with the password prompt, any other image as the cover on "Kodowanie", and a file
that is no image with the error dialog a drop of it gives. Texts come back through the X
clipboard, as a person would copy them.
Usage: open_image_test.py PROGRAM CLI"""
import os
import subprocess
import sys
import tempfile

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gtk_dialog  # noqa: E402
from window_driver import close_window, start_window, write_png  # noqa: E402
from xsession import check, failures, wait_for  # noqa: E402

BINARY, CLI = sys.argv[1], sys.argv[2]
PLAIN = "Jawna wiadomość — zażółć gęślą jaźń"
SEALED = "Zapieczętowana wiadomość 42"
PASSWORD = "źdźbło"
# Selected navigation items: the pages "Kodowanie" and "Odkodowany tekst".
ENCODE_Y, DECODED_Y = 133, 265


def hide(work, cover, name, message, password=None):
    text = os.path.join(work, name + ".txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write(message)
    out = os.path.join(work, name + ".png")
    args = [CLI, "hide", cover, text, "-o", out] + (["--password-stdin"] if password else [])
    made = subprocess.run(args, input=(password or "").encode(), capture_output=True, timeout=60)
    check(made.returncode == 0, f"lumenquill-cli hide {name}: {made.stderr!r}")
    return out


def main():
    xvfb, name = gtk_dialog.start_xvfb()
    work = tempfile.mkdtemp(prefix="lq_open_e2e_")
    try:
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "data"))
        env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=name), home)
        d = display.Display(name)
        gtk_dialog.add_keys(d, PASSWORD)
        cover = os.path.join(work, "zdjęcie z wakacji.png")
        write_png(cover, 96, 64)
        plain = hide(work, cover, "jawna", PLAIN)
        sealed = hide(work, cover, "zamknięta", SEALED, PASSWORD)
        not_image = os.path.join(work, "notatka.png")
        with open(not_image, "w", encoding="utf-8") as f:
            f.write("to nie jest obraz")

        def opened(path, what):
            app, w = start_window(BINARY, d, env, [path])
            if w is None:
                check(False, f"{what}: no window")
            return app, w

        # A plain message: straight to its text, which "kopiuj" copies.
        app, w = opened(plain, "plain message")
        if w is not None:
            check(w.selected(DECODED_Y), "plain message: the decoded text page is not shown")
            check(not w.dimmed(), "plain message: a dialog stands over the window")
            check(w.copies(PLAIN), "plain message: its text was not copied")
            check(close_window(app, w) == 0, "plain message: the window did not close cleanly")

        # A sealed message: "Wymagane hasło", then the prompt on "Dekodowanie" opens it.
        app, w = opened(sealed, "sealed message")
        if w is not None:
            if check(w.open_sealed(PASSWORD), "sealed message: not opened with its password"):
                check(w.copies(SEALED), "sealed message: its text was not copied")
            check(close_window(app, w) == 0, "sealed message: the window did not close cleanly")

        # Any other image: the cover, previewed with the fit gauge, ready for a message.
        app, w = opened(cover, "cover")
        if w is not None:
            check(w.selected(ENCODE_Y), "cover: the encoding page is not shown")
            check(wait_for(lambda: w.pixel(282, 580) == (243, 246, 250)), "cover: no preview")
            check(w.pixel(282, 544) == (37, 99, 235), "cover: the fit gauge is not blue")
            check(not w.dimmed(), "cover: a dialog stands over the window")
            check(close_window(app, w) == 0, "cover: the window did not close cleanly")

        # Not an image: the window opens on "Kodowanie" with the loading error.
        app, w = opened(not_image, "not an image")
        if w is not None:
            check(wait_for(w.dimmed), "not an image: no error dialog")
            w.answer_dialog()
            check(wait_for(lambda: not w.dimmed()), "not an image: the dialog stayed")
            check(w.selected(ENCODE_Y), "not an image: the encoding page is not shown")
            check(w.pixel(282, 580) != (243, 246, 250), "not an image: a preview is shown")
            check(close_window(app, w) == 0, "not an image: the window did not close cleanly")
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])


main()
sys.exit(1 if failures else 0)
