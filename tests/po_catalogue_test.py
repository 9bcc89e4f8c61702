#!/usr/bin/env python3
"""The catalogue generator refuses what it cannot compile faithfully, with a message naming the
problem, and leaves out what is not translated yet.
Usage: po_catalogue_test.py FONT"""
import os
import subprocess
import sys
import tempfile

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake",
                         "po_catalogue.py")
FONT = sys.argv[1]
HEADER = ('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
          '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n')
failures = []


def generate(name, text, header=HEADER):
    with tempfile.TemporaryDirectory() as folder:
        po = os.path.join(folder, name)
        out = os.path.join(folder, "out.inc")
        with open(po, "w", encoding="utf-8") as f:
            f.write(header + text)
        r = subprocess.run([sys.executable, GENERATOR, out, "--fonts", FONT, "--po", po],
                           capture_output=True, text=True)
        generated = open(out, encoding="utf-8").read() if r.returncode == 0 else ""
        return r.returncode, r.stderr, generated


REFUSED = [
    ("a line that is no PO", "en.po", 'msgid "a"\nmsgstr "b"\nbogus\n', "not PO syntax"),
    ("an unterminated string", "en.po", 'msgid "a\nmsgstr "b"\n', "not PO syntax"),
    ("a quote inside a string", "en.po", 'msgid "a"\nmsgstr "b"c"\n', "unescaped quote"),
    ("an unknown escape", "en.po", 'msgid "a"\nmsgstr "b\\q"\n', "unknown escape"),
    ("a context", "en.po", 'msgctxt "x"\nmsgid "a"\nmsgstr "b"\n', "msgctxt is not supported"),
    ("the same msgid twice", "en.po", 'msgid "a"\nmsgstr "b"\n\nmsgid "a"\nmsgstr "c"\n',
     "the same msgid"),
    ("a plural form missing", "en.po", 'msgid "a"\nmsgid_plural "as"\nmsgstr[0] "b"\n',
     "msgstr[0] to msgstr[1]"),
    ("msgstr without an index on a plural", "en.po", 'msgid "a"\nmsgid_plural "as"\nmsgstr "b"\n',
     "does not match"),
    ("a file not named after its language", "english.po", 'msgid "a"\nmsgstr "b"\n',
     "name the file after its language"),
    ("a right-to-left language", "he.po", 'msgid "a"\nmsgstr "b"\n', "right to left"),
    ("right-to-left letters", "en.po", 'msgid "a"\nmsgstr "\u05d0"\n', "Hebrew"),
    ("letters that need shaping", "en.po", 'msgid "a"\nmsgstr "\u0915"\n', "shaping"),
    ("a glyph no font has", "en.po", 'msgid "a"\nmsgstr "\u4e2d"\n', "missing from the window's fonts"),
]
for what, name, text, message in REFUSED:
    status, err, _ = generate(name, text)
    if status == 0 or message not in err:
        failures.append(f"{what}: status {status}, stderr {err!r}, expected {message!r}")

for what, header in [
        ("no Plural-Forms", 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'),
        ("code in Plural-Forms", HEADER.replace("(n != 1)", "system(n)"))]:
    status, err, _ = generate("en.po", 'msgid "a"\nmsgstr "b"\n', header)
    if status == 0 or "Plural-Forms" not in err:
        failures.append(f"{what}: status {status}, stderr {err!r}")

# Fuzzy and empty translations stay Polish; the rest is sorted by key and escaped.
status, err, out = generate("en.po", '#, fuzzy\nmsgid "fuzzy"\nmsgstr "F"\n\n'
                            'msgid "empty"\nmsgstr ""\n\nmsgid "zż"\nmsgstr "z\\"\\n?"\n\n'
                            'msgid "ab"\nmsgstr "AB"\n\n'
                            'msgid "{n} plik"\nmsgid_plural "{n} plików"\n'
                            'msgstr[0] "{n} file"\nmsgstr[1] "{n} files"\n')
if status != 0:
    failures.append(f"a good file refused: {err}")
for absent in ('"fuzzy"', '"empty"'):
    if absent in out:
        failures.append(f"{absent} compiled in")
if out.find('{"ab", "AB"}') < 0 or out.find('{"ab"') > out.find('"z\\305\\274"'):
    failures.append(f"messages not sorted by key or not written as expected:\n{out}")
if '"z\\"\\n\\077"' not in out or '"{n} files"' not in out:
    failures.append(f"escapes or plural forms not written as expected:\n{out}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
