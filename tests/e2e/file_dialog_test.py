#!/usr/bin/env python3
"""The real GTK open-file dialog above a GLFW window, under Xvfb: it shows our title and stays
above our window as a modal, gives back the chosen file's bytes (Polish letters, a name that is
not UTF-8), filters by extension without regard to case, cancels with Escape, leaves the screen when it
returns, and gives no path, with a word on stderr, when GTK cannot start."""
import os
import select
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gtk_dialog  # noqa: E402
from xsession import check, failures  # noqa: E402

PROBE = sys.argv[1]
TITLE = "Wybierz obraz — żółw"
FILTERS = ["Pliki obrazów=png,bmp,jpg,jpeg", "Wszystkie pliki=*"]


def read_line(proc, timeout=20.0):
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    return proc.stdout.readline().decode().strip() if ready else None


def make_files(root):
    """Files to choose, with the bytes of their paths."""
    raw = os.path.join(root, "raw")
    mixed = os.path.join(root, "mixed")
    for folder in (raw, mixed):
        os.mkdir(folder)
    names = {
        "polish": os.path.join(root, "zażółć ł.png").encode(),
        "raw": os.fsencode(raw) + b"/b\xffd.png",  # not UTF-8: only the file list can pick it
        "mixed": os.fsencode(mixed) + b"/b.PNG",
    }
    for path in (names["polish"], names["raw"], os.fsencode(raw) + b"/a.png", names["mixed"],
                 os.fsencode(mixed) + b"/a.txt", os.fsencode(mixed) + b"/c.Jpg"):
        open(path, "wb").close()
    return names, raw, mixed


def main():
    xvfb, name = gtk_dialog.start_xvfb()
    with tempfile.TemporaryDirectory() as root:
        home = os.path.join(root, "home")
        os.mkdir(home)
        files, raw, mixed = make_files(root)
        env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=name), home)
        probe = subprocess.Popen([PROBE, TITLE, *FILTERS, "--times", "4"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        d = display.Display(name)
        try:
            run_cases(d, env, probe, files, raw, mixed)
            check_without_gtk(env)
        finally:
            probe.kill()
            stderr = probe.communicate()[1].decode(errors="replace")
            # GTK 3 itself reports this when "/" opens the location bar.
            known = "gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT (widget, event)'"
            complaints = [line for line in stderr.splitlines()
                          if "CRITICAL" in line and known not in line]
            check(not complaints, f"GTK complained: {complaints}")
            xvfb.terminate()
            xvfb.wait()


def check_without_gtk(env):
    """GTK that cannot start is a failure with its reason, every time, never a cancel, and the
    program goes on."""
    blocked = dict(env, GDK_BACKEND="wayland")  # GLFW still has X11; GDK may not use it
    run = subprocess.run([PROBE, TITLE, "--times", "2"], env=blocked, capture_output=True,
                         timeout=30)
    check(run.returncode == 0, f"without GTK the probe ended with {run.returncode}")
    failed = "FAILED Nie udało się uruchomić biblioteki GTK, która pokazuje to okno."
    check(run.stdout.decode().splitlines() == ["OPENING", failed] * 2,
          f"without GTK the probe printed {run.stdout!r}")


def run_cases(d, env, probe, files, raw, mixed):
    parent = gtk_dialog.find_dialog(d, "dialog probe")
    check(parent is not None, "the probe's window did not appear")
    cases = [
        ("Polish letters, typed", lambda w: gtk_dialog.type_path(env, w, files["polish"].decode()),
         files["polish"].hex()),
        # a.png first, then the file whose name is not UTF-8
        ("a name that is not UTF-8, from the list",
         lambda w: (gtk_dialog.open_folder(env, w, raw), gtk_dialog.pick_row(env, w, 1)),
         files["raw"].hex()),
        # a.txt would come first; the image filter hides it and lets b.PNG and c.Jpg through
        ("the first filter, upper-case extension",
         lambda w: (gtk_dialog.open_folder(env, w, mixed), gtk_dialog.pick_row(env, w, 0)),
         files["mixed"].hex()),
        ("Escape", lambda w: gtk_dialog.cancel(env, w), "CANCEL"),
    ]
    for number, (what, act, wanted) in enumerate(cases):
        line = read_line(probe)
        check(line == "OPENING", f"{what}: the probe did not start the dialog: {line}")
        opened = time.monotonic()
        window = gtk_dialog.find_dialog(d, TITLE)
        check(window is not None, f"{what}: no dialog titled {TITLE!r}")
        if window is None:
            return
        print(f"figures: dialog {number + 1} on screen after "
              f"{(time.monotonic() - opened) * 1000:.0f} ms")
        if number == 0 and parent is not None:
            check(gtk_dialog.transient_for(d, window) == parent.id,
                  "the dialog is not transient for the probe's window")
            check(gtk_dialog.is_modal(d, window), "the dialog is not modal")
        act(window)
        got = read_line(probe)
        check(got == wanted, f"{what}: got {got}, wanted {wanted}")
        check(not gtk_dialog.is_viewable(window), f"{what}: the dialog stayed on screen")
    check(probe.wait(timeout=10) == 0, "the probe did not end cleanly")


main()
sys.exit(1 if failures else 0)
