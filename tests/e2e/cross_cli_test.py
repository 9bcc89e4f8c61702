#!/usr/bin/env python3
"""Files hidden by the Windows lumenquill-cli.exe (under Wine) are revealed by the Linux build and
the other way round, with and without a password, from a cover whose name has Polish letters,
and from a cover whose path is 300 characters long (where a hide whose printed path is lost
also removes its output again). A message piped to the Windows program must be UTF-8 (a pipe
does not say its encoding; a Polish console's echo sends code page 852), while a redirected file
keeps the file rules.

Usage: cross_cli_test.py WINE_RUN WINDOWS_CLI LINUX_CLI WORK_DIR"""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

WINE_RUN, WINDOWS_CLI, LINUX_CLI, WORK = sys.argv[1:5]
MESSAGE = "Zażółć gęślą jaźń — wiadomość z „cudzysłowem” i ×→\n".encode()
PASSWORD = "hasło żółte"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def write_png(path, width, height, seed):
    rng = random.Random(seed)
    rows = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(width * 3))
                    for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def cli(system, args, password=None, stdout=subprocess.PIPE):
    command = ([WINE_RUN, WINDOWS_CLI] if system == "windows" else [LINUX_CLI]) + args
    if password is not None:
        command.append("--password-stdin")
    return subprocess.run(command, input=(password or "").encode(), stdout=stdout,
                          stderr=subprocess.PIPE, timeout=120)


def long_paths():
    """A cover whose full path is 300 characters and its output beside it, named by the Windows
    program with absolute paths, as a shell past the old limit of 260 hands them over."""
    folder = os.path.join(os.path.abspath(WORK), "dlugie")
    while len(folder) < 270:
        folder = os.path.join(folder, "folder z długą nazwą " + "ż" * 20)
    os.makedirs(folder)
    cover = os.path.join(folder, "okładka.png")
    cover = cover[:-len("okładka.png")] + "o" * max(0, 300 - len(cover)) + "okładka.png"
    write_png(cover, 64, 48, 7)
    message_file = os.path.join(WORK, "wiadomość.txt")
    with open(message_file, "wb") as f:
        f.write(MESSAGE)

    def windows(path):
        return "Z:" + path.replace("/", "\\")

    hidden = cli("windows", ["hide", windows(cover), windows(message_file)])
    output = cover[:-len(".png")] + "_lumenquill.png"
    check(hidden.returncode == 0 and os.path.exists(output),
          f"long path ({len(cover)} characters): hide status {hidden.returncode}: "
          f"{hidden.stderr.decode(errors='replace')}")
    if os.path.exists(output):
        shown = cli("linux", ["reveal", output])
        check(MESSAGE in shown.stdout, f"long path: Linux revealed {shown.stdout[:200]!r}")
        shown = cli("windows", ["reveal", windows(output)])
        check(MESSAGE in shown.stdout, f"long path: Windows revealed {shown.stdout[:200]!r}")
        again = cli("windows", ["hide", windows(cover), windows(message_file)])
        check(again.returncode != 0, "long path: a second hide replaced the output")
    named = os.path.join(folder, "wynik " + "w" * 40 + ".png")
    hidden = cli("windows", ["hide", windows(cover), windows(message_file), "-o", windows(named)])
    check(hidden.returncode == 0 and os.path.exists(named),
          f"long path: hide -o status {hidden.returncode}: {hidden.stderr.decode(errors='replace')}")
    # A hide whose printed path is lost removes its output again.
    lost = os.path.join(folder, "zgubiony " + "z" * 40 + ".png")
    with open("/dev/full", "wb") as full:
        hidden = cli("windows", ["hide", windows(cover), windows(message_file), "-o", windows(lost)],
                     stdout=full)
    check(hidden.returncode == 1 and not os.path.exists(lost),
          f"long path: a hide to a full standard output, status {hidden.returncode}, "
          f"left its output: {os.path.exists(lost)}")


def slash_help():
    """Windows: "/?" is help, as for the system's own commands."""
    for args, first in ((["/?"], "lumenquill-cli — "), (["hide", "/?"], "lumenquill-cli hide ")):
        shown = cli("windows", args)
        out = shown.stdout.decode("utf-8", "replace")
        check(shown.returncode == 0 and out.startswith(first), f"{args}: {shown.returncode} {out!r}")


def piped_text():
    """Windows: piped text that is not UTF-8 is refused, naming chcp 65001 and the file itself;
    UTF-8 through the pipe and Windows-1250 from a redirected file are both taken."""
    folder = os.path.join(WORK, "potok")
    os.makedirs(folder)
    os.chdir(folder)
    write_png("okładka.png", 64, 48, 7)
    text = "Cześć, żółw!"
    command = [WINE_RUN, WINDOWS_CLI, "hide", "okładka.png", "-", "-o"]
    refused = subprocess.run(command + ["cp852.png"], input=text.encode("cp852"),
                             capture_output=True, timeout=120)
    err = refused.stderr.decode("utf-8", "replace")
    check(refused.returncode == 1 and "chcp 65001" in err and "plik z tekstem" in err,
          f"code page 852 through a pipe: status {refused.returncode}, {err!r}")
    check(not os.path.exists("cp852.png"), "code page 852 through a pipe: an output was written")
    taken = subprocess.run(command + ["utf8.png"], input=text.encode(), capture_output=True,
                           timeout=120)
    check(taken.returncode == 0, f"UTF-8 through a pipe: {taken.stderr!r}")
    with open("wiadomość.txt", "wb") as f:
        f.write(text.encode("cp1250"))
    with open("wiadomość.txt", "rb") as redirected:
        from_file = subprocess.run(command + ["cp1250.png"], stdin=redirected,
                                   capture_output=True, timeout=120)
    check(from_file.returncode == 0, f"a redirected Windows-1250 file: {from_file.stderr!r}")
    for name in ("utf8.png", "cp1250.png"):
        if os.path.exists(name):
            shown = cli("linux", ["reveal", name])
            check(shown.stdout == text.encode(), f"{name} revealed {shown.stdout!r}")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    for hider, revealer in (("windows", "linux"), ("linux", "windows")):
        for password in (None, PASSWORD):
            case = f"{hider} → {revealer}, {'with' if password else 'no'} password"
            folder = os.path.join(WORK, f"{hider}_{'haslo' if password else 'jawny'}")
            os.makedirs(folder)
            cover = os.path.join(folder, "Żółta okładka.png")
            write_png(cover, 64, 48, hash(folder) & 0xFFFF)
            message_file = os.path.join(folder, "wiadomość.txt")
            with open(message_file, "wb") as f:
                f.write(MESSAGE)
            # Paths relative to the folder: Wine sees the same names as Linux.
            os.chdir(folder)
            hidden = cli(hider, ["hide", "Żółta okładka.png", "wiadomość.txt"], password)
            check(hidden.returncode == 0, f"{case}: hide status {hidden.returncode}: "
                  f"{hidden.stderr.decode(errors='replace')}")
            output = "Żółta okładka_lumenquill.png"
            check(os.path.exists(output), f"{case}: {output} not written: {os.listdir('.')}")
            if not os.path.exists(output):
                continue
            shown = cli(revealer, ["reveal", output], password)
            check(shown.returncode == 0, f"{case}: reveal status {shown.returncode}: "
                  f"{shown.stderr.decode(errors='replace')}")
            check(MESSAGE in shown.stdout, f"{case}: revealed {shown.stdout[:200]!r}")
            if password:
                wrong = cli(revealer, ["reveal", output], "hasło zielone")
                check(wrong.returncode != 0 and MESSAGE not in wrong.stdout,
                      f"{case}: a wrong password revealed the text")
            again = cli(hider, ["hide", "Żółta okładka.png", "wiadomość.txt"], password)
            check(again.returncode != 0, f"{case}: a second hide replaced {output}")
    long_paths()
    piped_text()
    slash_help()
    print(f"cross-system round trips: {len(failures)} checks failed" if failures
          else "cross-system round trips: every check held")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
