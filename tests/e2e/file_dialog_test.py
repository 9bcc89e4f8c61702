#!/usr/bin/env python3
"""The real GTK open-file dialog above a GLFW window, under Xvfb: it shows our title and stays
above our window as a modal, gives back the chosen file's bytes (Polish letters, a name that is
not UTF-8), filters by extension without regard to case, cancels with Escape, leaves the screen when it
returns, and gives no path, with a word on stderr, when GTK cannot start. The save dialog starts
in the pictures folder with the name given and gives back a typed path. Neither touches the
desktop's list of recently used files, whether another program's list is there or none is, and
nothing else of ours is left in the home, not even the chooser's settings where the desktop's
settings service would keep them."""
import os
import select
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gtk_dialog  # noqa: E402
from xsession import check, failures, wait_for  # noqa: E402

PROBE = sys.argv[1]
TITLE = "Wybierz obraz — żółw"
SAVE_TITLE = "Zapisz obraz jako"
SAVE_NAME = "okładka_lumenquill.png"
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


def check_stderr(probe):
    probe.kill()
    stderr = probe.communicate()[1].decode(errors="replace")
    # GTK 3 itself reports this when "/" opens the location bar.
    known = "gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT (widget, event)'"
    complaints = [line for line in stderr.splitlines()
                  if "CRITICAL" in line and known not in line]
    check(not complaints, f"GTK complained: {complaints}")


def check_home(home, before, what):
    """Another program's recent files stay byte for byte, none appear where there were none,
    and nothing else is left."""
    recent = gtk_dialog.recent_files(home)
    if os.path.relpath(recent, home) in before:
        with open(recent, "rb") as f:
            check(f.read() == gtk_dialog.OTHER_RECENT,
                  f"{what}: another program's recent files were changed")
    else:
        check(not os.path.exists(recent), f"{what}: a list of recent files was made")
    new = gtk_dialog.new_in_home(home, before)
    check(not new, f"{what}: left in the home: {new}")


def main():
    xvfb, name = gtk_dialog.start_xvfb()
    with tempfile.TemporaryDirectory() as root:
        home = os.path.join(root, "home")
        os.makedirs(os.path.join(home, "data"))
        with open(gtk_dialog.recent_files(home), "wb") as f:
            f.write(gtk_dialog.OTHER_RECENT)
        before = gtk_dialog.home_tree(home)
        files, raw, mixed = make_files(root)
        env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=name), home)
        probe = subprocess.Popen([PROBE, TITLE, *FILTERS, "--times", "4"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        d = display.Display(name)
        try:
            run_cases(d, env, probe, files, raw, mixed)
            check_home(home, before, "open")
            check_without_gtk(env)
            run_save_cases(d, name, root)
            check_settings_stay_in_memory(d, name, root)
        finally:
            check_stderr(probe)
            xvfb.terminate()
            xvfb.wait()


def run_save_cases(d, display_name, root):
    """In a home with a pictures folder of its own name and no list of recent files: Return
    takes the name offered in the pictures folder, a typed path is given back as typed, Escape
    cancels."""
    home = os.path.join(root, "home-save")
    pictures = os.path.join(home, "Moje obrazy")
    os.makedirs(pictures)
    os.mkdir(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
        f.write('XDG_PICTURES_DIR="$HOME/Moje obrazy"\n')
    typed = os.path.join(root, "wybrane", "tajne.png")
    os.mkdir(os.path.dirname(typed))
    before = gtk_dialog.home_tree(home)
    env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=display_name), home)
    probe = subprocess.Popen([PROBE, SAVE_TITLE, "Pliki PNG=png", "--times", "3", "--save", SAVE_NAME],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    try:
        line = read_line(probe)
        check(line == "PICTURES " + pictures.encode().hex(), f"save: pictures folder {line}")
        cases = [
            ("the name offered, in the pictures folder", lambda w: gtk_dialog.accept(env, w),
             os.path.join(pictures, SAVE_NAME).encode().hex()),
            ("a typed path", lambda w: gtk_dialog.type_name(env, w, typed), typed.encode().hex()),
            ("Escape", lambda w: gtk_dialog.cancel(env, w), "CANCEL"),
        ]
        for what, act, wanted in cases:
            line = read_line(probe)
            check(line == "OPENING", f"save, {what}: the probe did not start the dialog: {line}")
            window = gtk_dialog.find_dialog(d, SAVE_TITLE)
            if not check(window is not None, f"save, {what}: no dialog titled {SAVE_TITLE!r}"):
                return
            act(window)
            got = read_line(probe)
            check(got == wanted, f"save, {what}: got {got}, wanted {wanted}")
        check(probe.wait(timeout=10) == 0, "the save probe did not end cleanly")
        check(not os.path.exists(typed), "the save dialog made the file")
        check_home(home, before, "save")
    finally:
        check_stderr(probe)


def check_settings_stay_in_memory(d, display_name, root):
    """With the desktop's settings service at hand, as in any desktop session (a session bus
    that starts dconf), opening and cancelling the dialog writes none of the chooser's settings
    (its size, its sort order) into the home."""
    home = os.path.join(root, "home-settings")
    os.makedirs(home)
    before = gtk_dialog.home_tree(home)
    env = gtk_dialog.gtk_env(dict(os.environ, DISPLAY=display_name), home)
    del env["GSETTINGS_BACKEND"]
    probe = subprocess.Popen(["dbus-run-session", "--", PROBE, TITLE, "--times", "1"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    try:
        line = read_line(probe)
        check(line == "OPENING", f"settings: the probe did not start the dialog: {line}")
        window = gtk_dialog.find_dialog(d, TITLE)
        if not check(window is not None, f"settings: no dialog titled {TITLE!r}"):
            return
        gtk_dialog.cancel(env, window)
        got = read_line(probe)
        check(got == "CANCEL", f"settings: got {got}, wanted CANCEL")
        check(probe.wait(timeout=10) == 0, "the settings probe did not end cleanly")
    finally:
        check_stderr(probe)
    new = gtk_dialog.new_in_home(home, before)
    check(not new, f"settings: left in the home: {new}")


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
        # The probe answers as soon as the dialog returns; the unmapping reaches the X server
        # a moment later.
        check(wait_for(lambda: not gtk_dialog.is_viewable(window), timeout=3.0),
              f"{what}: the dialog stayed on screen")
    check(probe.wait(timeout=10) == 0, "the probe did not end cleanly")


main()
sys.exit(1 if failures else 0)
