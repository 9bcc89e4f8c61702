#!/usr/bin/env python3
"""Hiding and revealing end to end in the real window under Xvfb, as a person does it.
Hiding: the cover chosen in the real GTK dialog, a message with Polish letters typed, a password
set, "Zaszyfruj" clicked, "Gotowe" confirmed; lumenquill-cli reveals exactly the typed message,
and a second click is refused, leaving the file byte for byte as it was. Revealing: the file
just written, loaded on the decoding side, asks for its password and shows the message; an
image protected by lumenquill-cli likewise, its text copied to the X clipboard, then cleared.
Interrupted: a signal while the window writes leaves no temporary file and ends the window by
that signal, unless the caller ignores it. Throughout, another program's list of recently used
files stays byte for byte, and the window leaves nothing of its own in the home or the folder it
was started in."""
import glob
import hashlib
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gtk_dialog  # noqa: E402
from window_driver import close_window, start_window, write_png, xdotool  # noqa: E402
from xsession import check, failures, wait_for  # noqa: E402

# The window as shipped, the CLI, and the window's test build, whose writes the environment can
# hold back.
BINARY, CLI, PROBED = sys.argv[1], sys.argv[2], sys.argv[3]
MESSAGE = "Zażółć gęślą jaźń — wiadomość testowa 123"
PASSWORD = "hasło-Żółw 42"
CLI_MESSAGE = "Spotkanie o 7:00 przy moście — ściśle tajne"
CLI_PASSWORD = "źdźbło"


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def interrupted_hides(d, env, work):
    """Logout, shutdown or kill while the window writes: the test build's hook holds the finished file
    back from its name, the signal comes, and neither the temporary file nor the output stays:
    after any signal where the temporary file has no name, after every signal that can be
    caught where it has one (as on a file system without unnamed files). A hang-up the caller
    ignores (nohup) lets the write finish."""
    cases = [(signal.SIGKILL, False, False), (signal.SIGUSR1, False, False),
             (signal.SIGTERM, False, True), (signal.SIGINT, False, True),
             (signal.SIGHUP, False, True), (signal.SIGUSR1, False, True),
             (signal.SIGHUP, True, True)]
    for number, (signum, ignored, named) in enumerate(cases):
        tag = f"{signum.name}{' ignored' if ignored else ''}{' named' if named else ''}: "
        cover = os.path.join(work, f"przerwana{number}.png")
        write_png(cover, 32, 32)
        output = os.path.join(work, f"przerwana{number}_lumenquill.png")

        def temporary():
            return glob.glob(os.path.join(work, f".przerwana{number}_lumenquill.png.tmp-*"))

        def writing():
            """The named temporary file, or the unnamed one open in the folder."""
            if temporary():
                return True
            fds = f"/proc/{app.pid}/fd"
            try:
                links = [os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)]
            except OSError:
                return False
            return any(link.startswith(work + "/") and link.endswith(" (deleted)")
                       for link in links)

        def keep_ignored():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        held = dict(env, LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT="1")
        if named:
            held["LUMENQUILL_TEST_NAMED_TEMPORARY"] = "1"
        app, w = start_window(PROBED, d, held, preexec_fn=keep_ignored if ignored else None)
        if w is None:
            continue
        if not w.load_cover(cover):
            app.kill()
            app.wait()
            continue
        w.type_message("abc")
        w.click(348, 470)
        if not check(wait_for(writing, 30.0), tag + "no temporary file while writing"):
            app.kill()
            app.wait()
            continue
        app.send_signal(signum)
        if ignored:
            check(wait_for(w.dimmed, 30.0), tag + "no dialog after the write")
            check(os.path.exists(output), tag + "the write did not finish")
            w.answer_dialog()
            check(wait_for(lambda: not w.dimmed()), tag + "Enter did not close the dialog")
            status = close_window(app, w)
            check(status == 0, f"{tag}exit status after closing is {status}")
        else:
            try:
                status = app.wait(timeout=15)
            except subprocess.TimeoutExpired:
                app.kill()
                status = app.wait()
            check(status == -signum, f"{tag}exit status {status}, wanted {-signum}")
            check(not os.path.exists(output), tag + "the output was written")
        check(not temporary(), f"{tag}left behind {temporary()}")


def main():
    xvfb, name = gtk_dialog.start_xvfb()
    work = tempfile.mkdtemp(prefix="lq_hide_e2e_")
    try:
        cover = os.path.join(work, "okładka.png")
        write_png(cover, 96, 64)
        output = os.path.join(work, "okładka_lumenquill.png")
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "data"))
        with open(gtk_dialog.recent_files(home), "wb") as f:
            f.write(gtk_dialog.OTHER_RECENT)
        home_before = gtk_dialog.home_tree(home)
        env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=name), home)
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
        app, w = start_window(BINARY, d, env)
        if w is None:
            return

        if not w.load_cover(cover):
            return
        w.type_message(MESSAGE)

        # Password on, typed, then Zaszyfruj; Enter confirms "Gotowe".
        w.click(290, 375)
        check(wait_for(lambda: (15, 23, 42) in w.column(290, 364, 387)), "the box was not ticked")
        w.click(580, 414)
        check(w.focused_field(580, 396, 406), "the password field did not take the focus")
        xdotool(env, "type", "--delay", "40", PASSWORD)
        time.sleep(0.3)
        w.click(348, 470)
        check(wait_for(lambda: os.path.exists(output), 30.0), "no output file was written")
        check(wait_for(w.dimmed), "no dialog after hiding")
        w.answer_dialog()
        check(wait_for(lambda: not w.dimmed()), "Enter did not close the dialog")

        if os.path.exists(output):
            revealed = subprocess.run([CLI, "reveal", output, "--password-stdin"],
                                      input=PASSWORD.encode(), capture_output=True, timeout=60)
            check(revealed.returncode == 0, f"reveal exit {revealed.returncode}: {revealed.stderr!r}")
            check(revealed.stdout.decode("utf-8", "replace").rstrip("\n") == MESSAGE,
                  f"revealed {revealed.stdout!r}, typed {MESSAGE!r}")

            # Again: "Plik już istnieje", and the file stays as it was.
            before = sha(output)
            w.click(348, 470)
            check(wait_for(w.dimmed), "no dialog after the second click")
            check(sha(output) == before, "the second click changed the written file")
            w.answer_dialog()
            wait_for(lambda: not w.dimmed())

        def reveal(path, password):
            """Loads path on the decoding page, answers the prompt, lands on the decoded text."""
            w.click(100, 221)
            check(w.selected(221), "the decoding page was not selected")
            w.click(348, 299)
            chooser = gtk_dialog.find_dialog(d, "Wybierz obraz do odczytania")
            check(chooser is not None, "the dialog 'Wybierz obraz do odczytania' did not appear")
            if chooser is None:
                return False
            gtk_dialog.type_path(env, chooser, path)
            # The chooser may lie over the panel that the dialog's backdrop darkens.
            check(wait_for(lambda: not gtk_dialog.is_viewable(chooser)), "the dialog did not close")
            return w.open_sealed(password)

        # The full circle: what was hidden above comes back in the same window.
        if os.path.exists(output) and reveal(output, PASSWORD):
            w.copies(MESSAGE)

        # An image protected by lumenquill-cli; its text copied, then cleared.
        if os.path.exists(cli_image) and reveal(cli_image, CLI_PASSWORD):
            w.copies(CLI_MESSAGE)
            w.click(328, 299)  # czyść, then kopiuj copies the empty text
            w.copies("")

        status = close_window(app, w)
        check(status == 0, f"exit status after closing is {status}")

        interrupted_hides(d, env, work)

        with open(gtk_dialog.recent_files(home), "rb") as f:
            check(f.read() == gtk_dialog.OTHER_RECENT,
                  "another program's list of recent files was changed")
        left = gtk_dialog.new_in_home(home, home_before)
        check(not left, f"left in the home: {left}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])


main()
sys.exit(1 if failures else 0)
