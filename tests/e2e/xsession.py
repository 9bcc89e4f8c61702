"""What the real-window tests and tools share: a virtual X server and its display scale, finding
a top-level window, reading pixels off the screen, waiting for what a frame shows, closing a
window as its title bar would, and collecting failures."""
import os
import subprocess
import time

from Xlib import X, Xatom, protocol

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def start_xvfb(size="2600x1700"):
    """A virtual X server on a free display; returns the process and the display name."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24", "-nolisten", "tcp"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return proc, ":" + number.decode().strip()


def viewable_window(d, name):
    """The viewable top-level window with this WM name now, or None."""
    for w in d.screen().root.query_tree().children:
        try:
            if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                return w
        except Exception:  # window vanished while looking
            pass
    return None


def find_window(d, name, timeout=20.0):
    """The viewable top-level window with this WM name, or None after the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        window = viewable_window(d, name)
        if window is not None:
            return window
        time.sleep(0.02)
    return None


def set_scale(d, scale):
    """The X resource GLFW reads its content scale from, as a desktop sets it."""
    d.screen().root.change_property(d.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                    f"Xft.dpi:\t{96 * scale:g}\n".encode())
    d.sync()


def _rgb(raw):
    return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]  # BGRX


def pixel(d, x, y):
    return _rgb(d.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data)[0]


def row(d, y, x0, x1):
    return _rgb(d.screen().root.get_image(x0, y, x1 - x0, 1, X.ZPixmap, 0xFFFFFFFF).data)


def column(d, x, y0, y1):
    return _rgb(d.screen().root.get_image(x, y0, 1, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data)


def runs(pixels, colour):
    """(start, length) of every run of one colour along a line of pixels."""
    found, start = [], None
    for i, p in enumerate(pixels + [None]):
        if p == colour and start is None:
            start = i
        elif p != colour and start is not None:
            found.append((start, i - start))
            start = None
    return found


def wait_for(predicate, timeout=30.0):
    """The predicate's first true result within the timeout, else its last result."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.05)
    return predicate()


def close(d, window):
    """What the window manager sends when the title bar's close button is pressed."""
    wm_protocols = d.intern_atom("WM_PROTOCOLS")
    wm_delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    d.flush()
