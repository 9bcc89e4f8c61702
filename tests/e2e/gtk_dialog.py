"""Driving GTK 3's file chooser under Xvfb with xdotool: find it by title, type a path into its
location bar or a name into its save box, pick a row of its file list, or cancel it; and what a
run leaves in its home: another program's recent files, and everything new there. Shared by the
end-to-end tests."""
import os
import subprocess
import time

from Xlib import X

from xsession import start_xvfb  # noqa: F401  (the tests start their server through here)

# GTK under a bare X server: no accessibility bus, no portal, no dconf (it would need D-Bus).
# xdotool reads its text argument in the locale's encoding, so it gets UTF-8.
GTK_ENV = {
    "NO_AT_BRIDGE": "1",
    "GTK_USE_PORTAL": "0",
    "GSETTINGS_BACKEND": "memory",
}


def gtk_env(base, home):
    """Environment for a GTK program: its own home, so the chooser's recent files and settings
    never touch the real ones."""
    env = dict(base, **GTK_ENV)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    return env


def _xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=dict(env, LC_ALL="C.UTF-8"), check=True)


def window_title(d, window):
    """The UTF-8 title GTK sets, or None."""
    prop = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
    if prop is None:
        return None
    value = prop.value
    return (value if isinstance(value, bytes) else bytes(value)).decode("utf-8", "replace")


def find_dialog(d, title, timeout=20.0):
    """The viewable top-level window with this title, or None after the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in d.screen().root.query_tree().children:
            try:
                if (w.get_attributes().map_state == X.IsViewable
                        and window_title(d, w) == title):
                    return w
            except Exception:  # the window went while we looked
                pass
        time.sleep(0.01)
    return None


def is_viewable(window):
    try:
        return window.get_attributes().map_state == X.IsViewable
    except Exception:  # destroyed
        return False


def transient_for(d, window):
    prop = window.get_full_property(d.intern_atom("WM_TRANSIENT_FOR"), X.AnyPropertyType)
    return prop.value[0] if prop is not None and len(prop.value) else None


def is_modal(d, window):
    prop = window.get_full_property(d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
    return prop is not None and d.intern_atom("_NET_WM_STATE_MODAL") in list(prop.value)


def focus(env, window):
    # No window manager under Xvfb: the keyboard goes where it is sent.
    _xdotool(env, "windowfocus", "--sync", str(window.id))


def type_path(env, window, path):
    """Opens the location bar with "/" and types the rest of the absolute path, then Return."""
    assert path.startswith("/")
    focus(env, window)
    _xdotool(env, "type", "--delay", "40", "/")
    time.sleep(0.3)  # the location bar appears and takes the rest
    _xdotool(env, "type", "--delay", "40", path[1:])
    time.sleep(0.2)
    _xdotool(env, "key", "Return")


def open_folder(env, window, folder):
    """Shows a folder's files in the list, the first one selected."""
    type_path(env, window, folder.rstrip("/") + "/")
    time.sleep(0.8)  # the folder is read


def pick_row(env, window, row):
    """Chooses the row-th file (from 0) of the list shown, by keyboard."""
    focus(env, window)
    for _ in range(row):
        _xdotool(env, "key", "Down")
    time.sleep(0.2)
    _xdotool(env, "key", "Return")


def type_name(env, window, text):
    """Replaces the whole name in a save dialog's name box with text, then Return."""
    focus(env, window)
    _xdotool(env, "key", "ctrl+a")
    _xdotool(env, "type", "--delay", "40", text)
    time.sleep(0.2)
    _xdotool(env, "key", "Return")


def accept(env, window):
    """Return: the save dialog takes the name it shows."""
    focus(env, window)
    _xdotool(env, "key", "Return")


def cancel(env, window):
    focus(env, window)
    _xdotool(env, "key", "Escape")


def add_keys(d, text):
    """Puts every non-ASCII character of text on a spare key, as a Polish layout has them, so
    xdotool types them without remapping keys while a program reads the keyboard: a program
    that started earlier would still translate the remapped key by the old map."""
    wanted = sorted({ord(c) for c in text if ord(c) > 127})
    first = d.display.info.min_keycode
    count = d.display.info.max_keycode - first + 1
    keymap = d.get_keyboard_mapping(first, count)
    spare = [first + i for i, syms in enumerate(keymap) if not any(syms)]
    if len(spare) < len(wanted):
        raise RuntimeError("not enough spare key codes")
    width = len(keymap[0]) if keymap else 2
    for keycode, cp in zip(spare, wanted):
        sym = 0x1000000 | cp
        d.change_keyboard_mapping(keycode, [[sym] * width])
    d.sync()


# Another program's list of recently used files, as GTK's own writer lays it out.
OTHER_RECENT = b"""<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/ktos/Dokumenty/list.odt" added="2020-01-02T03:04:05.000000Z" modified="2020-01-02T03:04:05.000000Z" visited="2020-01-02T03:04:05.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:applications>
          <bookmark:application name="Inny Edytor" exec="&apos;inny-edytor %u&apos;" modified="2020-01-02T03:04:05.000000Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
"""


def recent_files(home):
    """Where GTK keeps the recently used files for a home made by gtk_env."""
    return os.path.join(home, "data", "recently-used.xbel")


def home_tree(home):
    """Every path under home, relative to it."""
    found = set()
    for folder, dirs, files in os.walk(home):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), home))
    return found


# What other libraries make in a fresh home whatever program runs: GTK's folders for its data
# and settings (no file of theirs is allowed), and Mesa's shader cache for the OpenGL window.
OTHERS_FOLDERS = {"config", "config/gtk-3.0", "data", "cache"}
MESA_CACHE = "cache/mesa_shader_cache"


def new_in_home(home, before):
    """What appeared in home since before (a home_tree), less the folders of OTHERS_FOLDERS and
    Mesa's cache."""
    new = []
    for path in sorted(home_tree(home) - before):
        if path in OTHERS_FOLDERS and os.path.isdir(os.path.join(home, path)):
            continue
        if path == MESA_CACHE or path.startswith(MESA_CACHE + "/"):
            continue
        new.append(path)
    return new
