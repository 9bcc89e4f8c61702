#!/usr/bin/env python3
"""The real window under Xvfb: it starts, has its size, draws its panels in their colours,
answers a real click, closes with status 0, and fails cleanly without a display."""
import os
import subprocess
import sys
import time

from Xlib import X, Xatom, display, protocol

BINARY = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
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


def find_window(d, name, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for w in d.screen().root.query_tree().children:
            try:
                if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:  # window vanished while looking
                pass
        time.sleep(0.02)
    return None


def pixel(d, x, y):
    raw = d.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return (raw[2], raw[1], raw[0])  # BGRX


def row(d, y, x0, x1):
    raw = d.screen().root.get_image(x0, y, x1 - x0, 1, X.ZPixmap, 0xFFFFFFFF).data
    return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]


def wait_for(predicate, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def click(env, x, y):
    """A real click through xdotool: press and release arrive back to back."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)


def close(d, window):
    wm_protocols = d.intern_atom("WM_PROTOCOLS")
    wm_delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    d.flush()


def main():
    xvfb, name = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=name)
        started = time.monotonic()
        app = subprocess.Popen([BINARY], env=env, stderr=subprocess.PIPE)
        d = display.Display(name)
        window = find_window(d, "Lumenquill")
        check(window is not None, "the window did not appear")
        if window is None:
            app.kill()
            return
        # First frame: the header's fill is on screen.
        wait_for(lambda: pixel(d, 5, 5) == (19, 34, 71), timeout=20.0)
        first_frame = time.monotonic() - started
        geometry = window.get_geometry()
        check((geometry.width, geometry.height) == (1200, 760),
              f"inner size {geometry.width} x {geometry.height}, wanted 1200 x 760")
        origin = window.translate_coords(d.screen().root, 0, 0)
        ox, oy = -origin.x, -origin.y

        expected = [
            ("header", 5, 5, (19, 34, 71)), ("header bottom", 600, 70, (19, 34, 71)),
            ("header separator", 600, 71, (190, 190, 190)),
            ("navigation", 5, 400, (238, 243, 250)), ("navigation edge", 228, 400, (238, 243, 250)),
            ("navigation separator", 229, 400, (190, 190, 190)),
            ("central area", 231, 400, (244, 247, 251)), ("central area", 1195, 700, (244, 247, 251)),
            ("status separator", 600, 726, (190, 190, 190)), ("status bar", 235, 740, (235, 240, 248)),
            ("status outline", 600, 759, (215, 225, 238)), ("page card", 700, 215, (255, 255, 255)),
        ]
        for what, x, y, colour in expected:
            got = pixel(d, ox + x, oy + y)
            check(got == colour, f"{what} at ({x}, {y}) is {got}, wanted {colour}")

        # Idle: no frames, so next to no CPU.
        before = cpu_seconds(app.pid)
        time.sleep(10)
        idle_cpu = cpu_seconds(app.pid) - before

        # A real click on the last navigation item shows the dark console.
        click(env, ox + 100, oy + 366)
        def console_shown():
            return any(row(d, oy + y, ox + 260, ox + 1160).count((15, 23, 42)) > 600
                       for y in range(200, 500, 4))
        console = wait_for(console_shown)
        check(console, "clicking 'Dziennik zdarzeń' did not show the console")

        close(d, window)
        try:
            status = app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
            status = None
        check(status == 0, f"exit status after closing is {status}, wanted 0")
        print(f"figures: first frame after {first_frame * 1000:.0f} ms; "
              f"CPU over 10 idle seconds {idle_cpu * 1000:.0f} ms")
    finally:
        xvfb.terminate()
        xvfb.wait()

    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    headless = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=30)
    check(headless.returncode == 1, f"without a display the status is {headless.returncode}")
    check(headless.stderr.startswith("Error: "), f"stderr without a display: {headless.stderr!r}")


main()
sys.exit(1 if failures else 0)
