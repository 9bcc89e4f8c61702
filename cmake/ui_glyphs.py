#!/usr/bin/env python3
"""Lists every character the program's own texts can show, for the font atlas baked at start:
printable ASCII, each character beyond ASCII found in the given source files, and the few the
toolkit draws by itself. Writes Dear ImGui glyph ranges (inclusive pairs, zero-terminated).

Usage: ui_glyphs.py OUTPUT SOURCE...
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_file  # noqa: E402

ALWAYS = {
    0x00A0,  # no-break space: keeps the groups of a number together in wrapped text
    0x2022,  # • hides each character of a password
    0x2026,  # … ends clipped text
}
# The replacement character is drawn by the atlas code under a low code: a glyph at U+FFFD would
# make every font's lookup tables 65 536 entries long.
NEVER = {0xFFFD}


def main():
    out, sources = sys.argv[1], sys.argv[2:]
    chars = set(range(0x20, 0x7F)) | ALWAYS
    for path in sources:
        with open(path, encoding="utf-8") as f:
            chars.update(ord(c) for c in f.read() if ord(c) > 0x7E and c.isprintable())
    chars -= NEVER
    ranges = []
    for c in sorted(chars):
        if ranges and ranges[-1][1] + 1 == c:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    lines = [f"    0x{a:04X}, 0x{b:04X},  // {chr(a)}{'–' + chr(b) if b != a else ''}"
             for a, b in ranges]
    text = ("// Generated from the program's sources at build time: the characters of its own texts.\n"
            + "\n".join(lines) + "\n    0,\n")
    generated_file.write_if_changed(out, text)


if __name__ == "__main__":
    main()
