#!/usr/bin/env python3
"""Compiles the translators' po/*.po into the C++ tables base/language.cpp searches: one
catalogue per language, messages sorted by their Polish key. Fuzzy and empty translations are
left out, so the Polish shows until they are done. A malformed file, or a language the window
cannot draw (right to left, complex shaping, glyphs missing from its fonts), fails the build.

Usage: po_catalogue.py OUTPUT --fonts FONT... --po PO...
"""
import os
import re
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_file  # noqa: E402
import po_file  # noqa: E402

# Scripts whose letters join or reorder: the window lays text out left to right, glyph by glyph.
COMPLEX_RANGES = [
    (0x0590, 0x08FF, "Hebrew, Arabic, Syriac, Thaana"),
    (0x0900, 0x0DFF, "Indic"),
    (0x0E00, 0x0FFF, "Thai, Lao, Tibetan"),
    (0x1000, 0x109F, "Myanmar"),
    (0x1780, 0x17FF, "Khmer"),
    (0xFB1D, 0xFDFF, "Hebrew and Arabic presentation forms"),
    (0xFE70, 0xFEFF, "Arabic presentation forms"),
]
RIGHT_TO_LEFT = {"ar", "dv", "fa", "he", "iw", "ks", "ku", "ps", "sd", "ug", "ur", "yi"}
PLURAL = re.compile(r"^\s*nplurals\s*=\s*(\d+)\s*;\s*plural\s*=\s*([n0-9\s()?:!=<>&|%+*/-]+?)\s*;?\s*$")


def fail(message):
    sys.exit(f"po_catalogue: {message}")


def cpp_string(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif 0x20 <= b < 0x7F and c != "?":  # "?" escaped: no trigraph can form
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def font_characters(paths):
    """The characters every one of the fonts has: the window's texts are drawn in each."""
    from fontTools.ttLib import TTFont
    chars = None
    for path in paths:
        with TTFont(path, lazy=True) as font:
            cmap = set(font.getBestCmap().keys())
        chars = cmap if chars is None else chars & cmap
    return chars


def check_drawable(path, code, texts, drawable):
    if code.split("_")[0] in RIGHT_TO_LEFT:
        fail(f"{path}: {code} is written right to left, which the window cannot lay out")
    for text in texts:
        for c in text:
            cp = ord(c)
            for low, high, script in COMPLEX_RANGES:
                if low <= cp <= high:
                    fail(f"{path}: U+{cp:04X} in {text!r}: {script} needs shaping the window "
                         "does not do")
            if unicodedata.bidirectional(c) in ("R", "AL"):
                fail(f"{path}: U+{cp:04X} in {text!r} is written right to left")
            if drawable is not None and c.isprintable() and cp > 0x7E and cp not in drawable:
                fail(f"{path}: U+{cp:04X} ({unicodedata.name(c, '?')}) in {text!r} is missing "
                     "from the window's fonts")


def compile_po(path, drawable):
    code = os.path.splitext(os.path.basename(path))[0]
    if not re.fullmatch(r"[a-z]{2,3}(_[A-Z]{2})?", code):
        fail(f"{path}: name the file after its language, as en.po or pt_BR.po")
    try:
        entries = po_file.read(path)
    except po_file.PoError as e:
        fail(str(e))
    header = po_file.header_fields(entries)
    m = PLURAL.match(header.get("Plural-Forms", ""))
    if not m:
        fail(f"{path}: the header needs a Plural-Forms line as gettext writes it "
             "(nplurals=2; plural=(n != 1);), with n, numbers and C operators only")
    nplurals, expression = int(m.group(1)), m.group(2)
    if not 1 <= nplurals <= 6:
        fail(f"{path}: nplurals={nplurals} is out of range")
    messages, plurals = [], []
    for e in entries:
        if e.msgid == "" or e.fuzzy:
            continue
        if e.msgid_plural is None:
            if e.msgstr[0]:
                messages.append((e.msgid, e.msgstr[0]))
        else:
            forms = [e.msgstr.get(i, "") for i in range(nplurals)]
            if sorted(e.msgstr) != list(range(nplurals)):
                fail(f"{path}:{e.line}: a plural entry needs msgstr[0] to msgstr[{nplurals - 1}]")
            if all(forms):
                plurals.append((e.msgid, e.msgid_plural, forms))
    check_drawable(path, code, [t for _, t in messages] + [f for *_, fs in plurals for f in fs],
                   drawable)
    messages.sort(key=lambda m: m[0].encode("utf-8"))
    return code, nplurals, expression, messages, plurals


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--fonts" or "--po" not in args:
        fail("usage: po_catalogue.py OUTPUT --fonts FONT... --po PO...")
    out, split = args[0], args.index("--po")
    fonts, pos = args[2:split], sorted(args[split + 1:])
    drawable = font_characters(fonts) if fonts else None
    lines = ["// Generated from po/*.po at build time: one catalogue per language.",
             "namespace base::catalogue {", ""]
    names = []
    for path in pos:
        code, nplurals, expression, messages, plurals = compile_po(path, drawable)
        ns = "lang_" + code.lower()
        names.append((code, ns))
        lines.append(f"namespace {ns} {{")
        lines.append(f"constexpr Message MESSAGES[] = {{")
        lines += [f"    {{{cpp_string(k)}, {cpp_string(v)}}}," for k, v in messages]
        lines.append("    {\"\", nullptr}};  // a guard, never found: the table is never empty")
        lines.append("constexpr const char* FORMS[] = {")
        lines += [f"    {cpp_string(f)}," for *_, forms in plurals for f in forms]
        lines.append("    nullptr};")
        lines.append("constexpr Plural PLURALS[] = {")
        lines += [f"    {{{cpp_string(one)}, {cpp_string(many)}, {i * nplurals}}},"
                  for i, (one, many, _) in enumerate(plurals)]
        lines.append("    {\"\", \"\", 0}};")
        lines.append("#pragma GCC diagnostic push")
        lines.append("#pragma GCC diagnostic ignored \"-Wparentheses\"")
        lines.append("std::size_t form_of(std::uint64_t n) {")
        lines.append(f"    const auto form = static_cast<std::size_t>({expression});")
        lines.append(f"    return form < {nplurals} ? form : 0;")
        lines.append("}")
        lines.append("#pragma GCC diagnostic pop")
        lines.append(f"}}  // namespace {ns}")
        lines.append("")
    lines.append("constexpr Catalogue CATALOGUES[] = {")
    for code, ns in names:
        lines.append(f"    {{{cpp_string(code)}, std::span({ns}::MESSAGES).first(std::size({ns}::MESSAGES) - 1),")
        lines.append(f"     std::span({ns}::PLURALS).first(std::size({ns}::PLURALS) - 1), {ns}::FORMS, {ns}::form_of}},")
    lines.append("    {\"\", {}, {}, {}, nullptr}};  // a guard: no code is empty")
    lines.append("")
    lines.append("}  // namespace base::catalogue")
    text = "\n".join(lines) + "\n"
    generated_file.write_if_changed(out, text)


if __name__ == "__main__":
    main()
