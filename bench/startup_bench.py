#!/usr/bin/env python3
"""Start-up time of the window, launch to first frame, beside a bare GLFW window.

    startup_bench.py PROGRAM BARE [--runs N] [--scale S] [--limit RATIO]

Both programs are launched in turn on a private Xvfb; each launch is timed from just before the
process starts to the moment the pixel at (5, 5) inside its window shows the header's fill,
rgb(19, 34, 71). Prints every run, the medians and the ratio PROGRAM / BARE; with --limit, exits 1
when the ratio is above it.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import close, pixel, set_scale, start_xvfb, viewable_window  # noqa: E402

HEADER = (19, 34, 71)
POLL = 0.002
TIMEOUT = 30.0


def launch(d, env, binary, name):
    """Seconds from launch to the header's fill at (5, 5) in the window called name."""
    with tempfile.TemporaryFile() as errors:
        started = time.perf_counter()
        proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=errors)
        window, origin, elapsed = None, None, None
        deadline = started + TIMEOUT
        try:
            while time.perf_counter() < deadline and proc.poll() is None:
                if window is None:
                    window = viewable_window(d, name)
                    if window is not None:
                        o = window.translate_coords(d.screen().root, 0, 0)
                        origin = (-o.x, -o.y)
                if origin is not None and pixel(d, origin[0] + 5, origin[1] + 5) == HEADER:
                    elapsed = time.perf_counter() - started
                    break
                time.sleep(POLL)
        finally:
            if window is not None:
                close(d, window)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if elapsed is None:
            errors.seek(0)
            sys.stderr.write(errors.read().decode(errors="replace"))
            what = "exited" if proc.returncode not in (None, 0) else "timed out"
            raise RuntimeError(f"{binary}: no first frame ({what}, window "
                               f"{'found' if window is not None else 'not found'})")
        return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="the program's binary (window 'Lumenquill')")
    parser.add_argument("bare", help="bare_window's binary (window 'Lumenquill bare')")
    parser.add_argument("--runs", type=int, default=9, help="launches of each (at least 7)")
    parser.add_argument("--scale", type=float, default=1.0, help="desktop scale (Xft.dpi / 96)")
    parser.add_argument("--limit", type=float, help="exit 1 when program/bare is above this")
    args = parser.parse_args()
    if args.runs < 7:
        parser.error("--runs must be at least 7")

    xvfb, name = start_xvfb()
    times = {"program": [], "bare": []}
    try:
        env = dict(os.environ, DISPLAY=name)
        env.pop("WAYLAND_DISPLAY", None)
        d = display.Display(name)
        set_scale(d, args.scale)
        targets = [("program", args.program, "Lumenquill"), ("bare", args.bare, "Lumenquill bare")]
        # One untimed launch of each first: the first start pays for cold file caches.
        for _, binary, title in targets:
            launch(d, env, binary, title)
        print(f"scale {args.scale:g}, {args.runs} runs each, alternating; ms to first frame")
        print(f"{'run':>4} {'program':>10} {'bare':>10}")
        for i in range(args.runs):
            for key, binary, title in targets:
                times[key].append(launch(d, env, binary, title) * 1000.0)
            print(f"{i + 1:>4} {times['program'][-1]:>10.1f} {times['bare'][-1]:>10.1f}", flush=True)
        d.close()
    finally:
        xvfb.terminate()
        xvfb.wait()

    program, bare = statistics.median(times["program"]), statistics.median(times["bare"])
    ratio = program / bare
    print(f"{'med':>4} {program:>10.1f} {bare:>10.1f}")
    print(f"ratio program/bare: {ratio:.2f}")
    if args.limit is not None and ratio > args.limit:
        print(f"ratio {ratio:.2f} is above the limit {args.limit:g}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
