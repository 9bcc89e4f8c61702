#!/usr/bin/env python3
"""The installer under Wine in a fresh prefix: a silent install puts exactly the zip's files and
the uninstaller in %LOCALAPPDATA%\\Programs\\Lumenquill, with the Start-menu shortcut and the
"Apps & features" entry, a Start-menu console in which lumenquill-cli works, and Lumenquill
offered under "Open with" for PNG, BMP and JPEG without becoming their default; the installed
window starts in Xvfb; while it runs neither an installation over it nor the uninstaller touches
a file, and both end with status 2; closing it ends the process with status 0, and installing
again over the closed program succeeds; a silent uninstall leaves the prefix's files, that entry
and the user's file types as they were before. Clicked through as a person does, the wizard's
finish page shows the whole text that names the CLI's folder, above its check boxes.

Usage: wine_installer_test.py WINE_RUN SETUP_EXE RELEASE_ZIP VERSION WORK_DIR PAGE_PROBE_EXE"""
import os
import shutil
import subprocess
import sys
import time
import zipfile

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import check, close, failures, find_window, start_xvfb, wait_for  # noqa: E402

WINE_RUN, SETUP, ZIP, VERSION, WORK, PAGE_PROBE = sys.argv[1:7]
PREFIX = os.path.join(WORK, "prefix")
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumenquill"


def wine(env, *args, timeout=180):
    return subprocess.run([WINE_RUN, *args], env=env, timeout=timeout, stdin=subprocess.DEVNULL,
                          capture_output=True)


def settle(env):
    """Waits until every process in the prefix has ended: the uninstaller runs from a copy."""
    subprocess.run(["wineserver", "-w"], env=dict(env, WINEPREFIX=PREFIX), timeout=120)


def files_under(root):
    """Every file below root, relative, leaving out temporary files and Wine's own folder."""
    found = set()
    for folder, _, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.startswith("windows") or "/Temp" in "/" + rel:
            continue
        found.update(os.path.normpath(os.path.join(rel, n)) for n in names)
    return found


def registry_values(env, key=KEY):
    """The key's values by name ("(Default)" too), or None when the key is not there."""
    got = wine(env, "reg", "query", key)
    if got.returncode != 0:
        return None
    values = {}
    for line in got.stdout.decode("utf-8", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def user_classes(env):
    """The current user's file types and programs: every key below HKCU\\Software\\Classes and
    every value, as reg lists them; none when Classes itself is not there yet."""
    root = r"HKEY_CURRENT_USER\Software\Classes"
    got = wine(env, "reg", "query", root, "/s")
    if got.returncode != 0:
        return set()
    found, key = set(), None
    for line in got.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("HKEY_"):
            key = line.strip()
            if key.lower() != root.lower():
                found.add(key)
        elif line.strip() and key is not None:
            found.add(key + " = " + " ".join(line.split()))
    return found


def finish_page(env):
    """The wizard clicked through to its finish page: the text naming lumenquill-cli.exe's
    folder needs no more height than its box has, so none of it hides under the check boxes."""
    wizard = subprocess.Popen([WINE_RUN, SETUP], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = os.path.join(WORK, "finish_page.txt")
    windows_report = "Z:" + report.replace("/", "\\")
    try:
        # No pipes: a Wine service started by the probe would hold them open long after it.
        def probed():
            return subprocess.run([WINE_RUN, PAGE_PROBE, windows_report], env=env, timeout=60,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0

        shown = wait_for(lambda: probed() or time.sleep(1.0), timeout=120.0)
        if not check(bool(shown) and os.path.exists(report), "the finish page did not show"):
            return
        needed, box = (int(n) for n in open(report).read().split())
        check(0 < needed <= box, f"the finish page's text needs {needed} px, its box has {box}")
    finally:
        wizard.kill()
        wizard.wait()


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    xvfb, name = start_xvfb("1600x1000")
    app = None
    env = dict(os.environ, DISPLAY=name, LQ_WINEPREFIX=PREFIX)
    try:
        check(wine(env, "wineboot", "--init").returncode == 0, "wineboot failed")
        settle(env)
        drive = os.path.join(PREFIX, "drive_c")
        before = files_under(drive)
        user = next(u for u in os.listdir(os.path.join(drive, "users")) if u != "Public")
        home = os.path.join(drive, "users", user)
        folder = os.path.join(home, "AppData", "Local", "Programs", "Lumenquill")
        shortcut = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                "Programs", "Lumenquill.lnk")

        classes_before = user_classes(env)
        default_png = registry_values(env, r"HKCR\.png")
        installed = wine(env, SETUP, "/S")
        settle(env)
        check(installed.returncode == 0, f"silent install status {installed.returncode}")
        with zipfile.ZipFile(ZIP) as z:
            top = z.namelist()[0].split("/")[0]
            wanted = {n[len(top) + 1:]: z.read(n) for n in z.namelist() if not n.endswith("/")}
        # Every notice opens with a double click; the credits the licences ask for are there.
        names = set(wanted)
        check({"README.txt", "LICENSE.txt", "NOTICE.txt", "licences/winpthreads.txt"} <= names,
              f"the release lacks a text: {sorted(names)}")
        check(all(n.endswith(".txt") for n in names - {"lumenquill.exe", "lumenquill-cli.exe"}),
              f"files without .txt: {sorted(n for n in names if not n.endswith(('.txt', '.exe')))}")
        # Marked as UTF-8, with Windows' line ends: older Notepad guesses ANSI otherwise.
        unmarked = sorted(n for n in names if n.endswith(".txt") and
                          not (wanted[n].startswith(b"\xef\xbb\xbf") and b"\r\n" in wanted[n]
                               and b"\n" not in wanted[n].replace(b"\r\n", b"")))
        check(not unmarked, f"texts without the UTF-8 mark or CRLF: {unmarked}")
        notice = wanted.get("NOTICE.txt", b"").decode()
        for credit in ("based in part on the work of the Independent JPEG Group",
                       "The FreeType Project"):
            check(credit in notice, f"NOTICE.txt lacks {credit!r}")
        present = files_under(folder) if os.path.isdir(folder) else set()
        check(present == set(wanted) | {"uninstall.exe"},
              f"installed files differ from the zip's: {sorted(present ^ (set(wanted) | {'uninstall.exe'}))}")
        for rel, data in wanted.items():
            path = os.path.join(folder, rel)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    check(f.read() == data, f"installed {rel} is not the zip's")
        check(os.path.isfile(shortcut), "no Start-menu shortcut")
        # The console: cmd with the program's folder on that console's PATH, the help shown.
        consoles = [os.path.join(os.path.dirname(shortcut), f"Lumenquill — {name}.lnk")
                    for name in ("wiersz poleceń", "command line")]
        console = next((c for c in consoles if os.path.isfile(c)), None)
        if check(console is not None, "no Start-menu console shortcut"):
            with open(console, "rb") as f:
                data = f.read()
            # Its strings are UTF-16 at whatever offset they fall.
            link = (data.decode("utf-16-le", "replace") + data[1:].decode("utf-16-le", "replace") +
                    data.decode("latin-1")).lower()
            for part in ("cmd.exe", "set \"path=", "\\programs\\lumenquill;%path%",
                         "lumenquill-cli --help"):
                check(part in link, f"the console shortcut lacks {part!r}")
        values = registry_values(env) or {}
        windows_folder = "C:\\users\\" + user + "\\AppData\\Local\\Programs\\Lumenquill"
        for value, expected in [("DisplayName", "Lumenquill"), ("DisplayVersion", VERSION),
                                ("Publisher", "The Lumenquill developers"),
                                ("DisplayIcon", windows_folder + "\\lumenquill.exe,0"),
                                ("InstallLocation", windows_folder),
                                ("UninstallString", f'"{windows_folder}\\uninstall.exe"'),
                                ("QuietUninstallString", f'"{windows_folder}\\uninstall.exe" /S')]:
            check(values.get(value, "").lower() == expected.lower(),
                  f"uninstall entry {value} is {values.get(value)!r}, wanted {expected!r}")

        # Offered under "Open with" for the three types, opening the file it is given; the type's
        # default, and so the viewer a double click opens, stays as it was.
        opens = f'"{windows_folder}\\lumenquill.exe" "%1"'
        for key in (r"HKCU\Software\Classes\Lumenquill.Image\shell\open\command",
                    r"HKCU\Software\Classes\Applications\lumenquill.exe\shell\open\command"):
            got = (registry_values(env, key) or {}).get("(Default)", "")
            check(got.lower() == opens.lower(), f"{key} is {got!r}, wanted {opens!r}")
        supported = registry_values(
            env, r"HKCU\Software\Classes\Applications\lumenquill.exe\SupportedTypes") or {}
        for ext in (".png", ".bmp", ".jpg", ".jpeg"):
            listed = registry_values(env, rf"HKCU\Software\Classes\{ext}\OpenWithProgids") or {}
            check("Lumenquill.Image" in listed, f"{ext} does not list Lumenquill under Open with")
            check(ext in supported, f"lumenquill.exe does not name {ext} among its types")
        check(registry_values(env, r"HKCR\.png") == default_png,
              "installing changed the default program for .png")

        # The installed window starts and closes cleanly.
        d = display.Display(name)
        app = subprocess.Popen([WINE_RUN, os.path.join(folder, "lumenquill.exe")], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        window = find_window(d, "Lumenquill", timeout=60.0)
        if check(window is not None, "the installed window did not appear"):
            time.sleep(1.0)
            # While it runs, its files are in use: both refuse, change nothing, end with 2.
            over = wine(env, SETUP, "/S")
            check(over.returncode == 2, f"installing over the running program: {over.returncode}")
            kept = wine(env, os.path.join(folder, "uninstall.exe"), "/S", "_?=" + windows_folder)
            check(kept.returncode == 2, f"uninstalling the running program: {kept.returncode}")
            still_there = files_under(folder) if os.path.isdir(folder) else set()
            check(still_there == set(wanted) | {"uninstall.exe"},
                  f"with the program running, files changed: {sorted(still_there)}")
            check(registry_values(env) is not None,
                  "with the program running, the uninstall entry went")
            close(d, window)
        try:
            status = app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"the installed window ended with status {status}, wanted 0")
        settle(env)
        # Closed, an installation over the earlier one goes through.
        again = wine(env, SETUP, "/S")
        settle(env)
        check(again.returncode == 0, f"installing over the closed program: {again.returncode}")
        present = files_under(folder) if os.path.isdir(folder) else set()
        check(present == set(wanted) | {"uninstall.exe"}, f"after the upgrade: {sorted(present)}")

        removed = wine(env, os.path.join(folder, "uninstall.exe"), "/S")
        settle(env)
        check(removed.returncode == 0, f"silent uninstall status {removed.returncode}")
        check(not os.path.exists(folder), f"the uninstall left {sorted(files_under(folder)) if os.path.isdir(folder) else folder}")
        check(not os.path.exists(shortcut), "the uninstall left the shortcut")
        check(registry_values(env) is None, "the uninstall left the uninstall entry")
        classes_after = user_classes(env)
        check(classes_after == classes_before,
              f"the uninstall changed the user's file types: {sorted(classes_after ^ classes_before)}")
        # Wine makes the Programs folder for any installer; anything else new is left over.
        left = {f for f in files_under(drive) - before}
        check(not left, f"the uninstall left files behind: {sorted(left)}")
        finish_page(env)
    finally:
        if app is not None and app.poll() is None:
            app.kill()
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX))
        xvfb.terminate()
        xvfb.wait()


main()
sys.exit(1 if failures else 0)
