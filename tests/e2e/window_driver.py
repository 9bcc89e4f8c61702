"""The real window under Xvfb driven as a person drives it: a pointer that moves before it
clicks, keys, the real GTK dialog, and reading back what the screen shows."""
import struct
import subprocess
import time
import zlib

import gtk_dialog
import xsession
from xsession import check, close, find_window, pixel, wait_for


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


def clipboard(env):
    """What the X clipboard holds."""
    got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                         capture_output=True, timeout=10)
    return got.stdout


class Window:
    """The program's window, in its own coordinates."""

    def __init__(self, d, env, window):
        self.d, self.env, self.window = d, env, window
        origin = window.translate_coords(d.screen().root, 0, 0)
        self.ox, self.oy = -origin.x, -origin.y
        wait_for(lambda: self.pixel(5, 5) == (19, 34, 71), 20.0)

    def pixel(self, x, y):
        return pixel(self.d, self.ox + x, self.oy + y)

    def click(self, x, y):
        # The pointer arrives from beside the target, as a hand moves it.
        xdotool(self.env, "mousemove", str(self.ox + x - 5), str(self.oy + y - 3))
        time.sleep(0.1)
        xdotool(self.env, "mousemove", str(self.ox + x), str(self.oy + y), "click", "1")
        time.sleep(0.3)

    def key(self, name):
        xdotool(self.env, "windowfocus", "--sync", str(self.window.id))
        xdotool(self.env, "key", name)

    def answer_dialog(self):
        """Enter on a dialog once it has stood longer than a double click: sooner, its OK
        takes the press for a repeat of the one that raised it."""
        time.sleep(0.5)
        self.key("Return")

    def column(self, x, y0, y1):
        return xsession.column(self.d, self.ox + x, self.oy + y0, self.oy + y1)

    def focused_field(self, x, y0, y1):  # an active field's outline is the accent blue
        return wait_for(lambda: any(b > 200 and r < 90 and g < 140
                                    for r, g, b in self.column(x, y0, y1)))

    def selected(self, y):  # the navigation item at y has the selected fill
        return wait_for(lambda: self.pixel(20, y) == (219, 232, 250))

    def dimmed(self):  # the dialog's backdrop darkens the navigation panel
        return self.pixel(5, 600) != (238, 243, 250)

    def load_cover(self, path):
        """Chooses the cover through the real dialog; True once its preview shows."""
        self.click(348, 299)
        chooser = gtk_dialog.find_dialog(self.d, "Wybierz obraz")
        if not check(chooser is not None, "the dialog 'Wybierz obraz' did not appear"):
            return False
        gtk_dialog.type_path(self.env, chooser, path)
        check(wait_for(lambda: not gtk_dialog.is_viewable(chooser)), "the dialog did not close")
        # The preview frame appears below the page's rows, and above it the fit gauge, blue
        # with the few bytes an empty message takes.
        shown = check(wait_for(lambda: self.pixel(282, 580) == (243, 246, 250)),
                      "no preview after choosing the cover")
        return shown and check(self.pixel(282, 544) == (37, 99, 235),
                               f"the fit gauge at (282, 544) is {self.pixel(282, 544)}, not blue")

    def type_message(self, text):
        self.click(100, 177)
        check(self.selected(177), "the message page was not selected")
        self.click(700, 450)
        check(self.focused_field(700, 300, 460), "the message field did not take the focus")
        xdotool(self.env, "type", "--delay", "40", text)
        time.sleep(0.5)
        self.click(100, 133)
        check(self.selected(133), "the encoding page was not selected")

    def open_sealed(self, password):
        """Past "Wymagane hasło", types the password at the prompt on "Dekodowanie" and presses
        "Odszyfruj"; True once the decoded text page shows."""
        check(wait_for(self.dimmed), "no 'Wymagane hasło' dialog")
        self.answer_dialog()
        check(wait_for(lambda: not self.dimmed()), "the dialog stayed")
        check(wait_for(lambda: self.pixel(700, 345) == (254, 243, 199)), "no password prompt")
        self.click(580, 417)
        check(self.focused_field(580, 400, 406), "the password field did not take the focus")
        xdotool(self.env, "type", "--delay", "40", password)
        time.sleep(0.3)
        self.click(775, 417)
        shown = wait_for(lambda: self.pixel(20, 265) == (219, 232, 250), 30.0)
        check(shown, "the decoded text page was not shown")
        return shown

    def copies(self, text):
        """Presses "kopiuj" on the decoded text page; True once the clipboard holds text."""
        self.click(446, 299)
        return check(wait_for(lambda: clipboard(self.env) == text.encode()),
                     f"the clipboard holds {clipboard(self.env)!r}, wanted {text!r}")


def start_window(binary, d, env, args=(), **popen):
    # Started in its home, so a settings file or log written beside it would show there.
    app = subprocess.Popen([binary, *args], env=env, cwd=env["HOME"], **popen)
    window = find_window(d, "Lumenquill")
    if not check(window is not None, "the window did not appear"):
        app.kill()
        app.wait()
        return app, None
    return app, Window(d, env, window)


def close_window(app, w):
    close(w.d, w.window)
    try:
        return app.wait(timeout=15)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        return None
