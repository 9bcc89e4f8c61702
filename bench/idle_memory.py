#!/usr/bin/env python3
"""Resident memory of the idle window, beside a bare GLFW window.

    idle_memory.py PROGRAM BARE [--runs N] [--scale S] [--settle SECONDS] [--top K]

Each program is launched on a private Xvfb and left alone for --settle seconds after its window
shows; then its resident set is read from /proc (VmRSS) and broken down by mapping from smaps.
Three launches alternate: the program, BARE, and BARE --toolkit (the same window drawing one
empty frame of the toolkit, whose shaders a software renderer compiles at a cost the clearing
window never pays). Prints the medians, the ratios to both floors and, for the last run of each,
the K largest mappings so the difference can be traced.
"""
import argparse
import collections
import os
import statistics
import subprocess
import sys
import time

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import close, find_window, set_scale, start_xvfb  # noqa: E402


def vm_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def smaps_by_mapping(pid):
    """Rss in KiB per mapping name ('[anon]' for unnamed)."""
    totals = collections.Counter()
    name = "[anon]"
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                name = fields[5] if len(fields) >= 6 else "[anon]"
            elif fields[0] == "Rss:":
                totals[os.path.basename(name) if name.startswith("/") else name] += int(fields[1])
    return totals


def measure(d, env, command, title, settle):
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        window = find_window(d, title)
        time.sleep(settle)
        rss = vm_rss_kib(proc.pid)
        maps = smaps_by_mapping(proc.pid)
        close(d, window)
        proc.wait(timeout=10)
        return rss, maps
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scale", type=float, default=1.0, help="desktop scale (Xft.dpi / 96)")
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--top", type=int, default=12)
    args = parser.parse_args()

    xvfb, name = start_xvfb()
    rss = {"program": [], "bare": [], "toolkit": []}
    maps = {}
    try:
        env = dict(os.environ, DISPLAY=name)
        env.pop("WAYLAND_DISPLAY", None)
        d = display.Display(name)
        set_scale(d, args.scale)
        targets = [("program", [args.program], "Lumenquill"),
                   ("bare", [args.bare], "Lumenquill bare"),
                   ("toolkit", [args.bare, "--toolkit"], "Lumenquill bare")]
        for _ in range(args.runs):
            for key, command, title in targets:
                value, maps[key] = measure(d, env, command, title, args.settle)
                rss[key].append(value / 1024.0)
        d.close()
    finally:
        xvfb.terminate()
        xvfb.wait()

    program, bare = statistics.median(rss["program"]), statistics.median(rss["bare"])
    toolkit = statistics.median(rss["toolkit"])
    print(f"scale {args.scale:g}, {args.runs} runs each, {args.settle:g} s after the window shows")
    print(f"program {program:.1f} MiB, bare {bare:.1f} MiB (ratio {program / bare:.2f}), "
          f"bare --toolkit {toolkit:.1f} MiB (ratio {program / toolkit:.2f})")
    for key in ("program", "bare", "toolkit"):
        print(f"-- {key}: largest mappings, MiB")
        for mapping, kib in maps[key].most_common(args.top):
            print(f"{kib / 1024.0:8.1f}  {mapping}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
