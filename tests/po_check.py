#!/usr/bin/env python3
"""The translators' catalogues against the template the code gives (po/lumenquill.pot):
every text is in each po/*.po, translated (not fuzzy, not empty, every plural form), different
from its Polish key unless the entry says "same as Polish" in a translator's comment, with the
same {placeholders} (unless it says "braces are text") and the same line feeds at its ends; nothing is left that the code no longer
has, and the number sample parses.

Usage: po_check.py POT PO...   (exit 1 with every problem listed)"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
import po_file  # noqa: E402

SAME_AS_POLISH = "same as Polish"
BRACES_ARE_TEXT = "braces are text"


def translator_comments(path):
    """Line of each entry's msgid -> its translator comments ("# …"), read beside po_file."""
    comments, pending = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("# ") or line.rstrip("\n") == "#":
                pending.append(line[2:].strip())
            elif line.startswith("msgid "):
                comments[number] = pending
                pending = []
            elif not line.strip():
                pending = []
    return comments


def entry_comments(path, entry, comments):
    # An entry's line is its first comment's or its msgid's: take the msgid at or after it.
    for number in sorted(comments):
        if number >= entry.line:
            return comments[number]
    return []


def check_po(pot_keys, path):
    problems = []
    try:
        entries = po_file.read(path)
    except po_file.PoError as e:
        return [str(e)]
    comments = translator_comments(path)
    seen = set()
    for e in entries:
        if e.msgid == "":
            continue
        key = (e.msgid, e.msgid_plural)
        where = f"{path}:{e.line}: {e.msgid!r}"
        seen.add(key)
        if key not in pot_keys:
            problems.append(f"{where}: not in the template (the code no longer has it); run "
                            "scripts/extract_texts.sh --merge")
            continue
        if e.fuzzy:
            problems.append(f"{where}: fuzzy, to be checked and the flag removed")
        forms = [e.msgstr[i] for i in sorted(e.msgstr)]
        if not all(forms):
            problems.append(f"{where}: not translated")
            continue
        intended = any(SAME_AS_POLISH in c for c in entry_comments(path, e, comments))
        sources = [e.msgid] if e.msgid_plural is None else [e.msgid, e.msgid_plural]
        if not intended and any(form in sources for form in forms):
            problems.append(f"{where}: the same as the Polish (if intended, say \"{SAME_AS_POLISH}\" "
                            "in a translator's comment)")
        allowed = [po_file.placeholders(s) for s in sources]
        literal = any(BRACES_ARE_TEXT in c for c in entry_comments(path, e, comments))
        for form in forms:
            if not literal and po_file.placeholders(form) not in allowed:
                problems.append(f"{where}: placeholders {po_file.placeholders(form)} instead of "
                                f"{allowed[-1]}")
            for edge, test in (("starts", str.startswith), ("ends", str.endswith)):
                if test(form, "\n") != test(e.msgid, "\n"):
                    problems.append(f"{where}: the Polish {edge} with a line feed and the "
                                    "translation does not, or the other way round")
        if e.msgid == "1 234,5" and not re.fullmatch(r"1\D*234\D+5", forms[0]):
            problems.append(f"{where}: the sample number must read 1, a group mark, 234, a "
                            "decimal mark and 5")
    for msgid, plural in sorted(pot_keys - seen):
        problems.append(f"{path}: missing {msgid!r}" + (f" / {plural!r}" if plural else ""))
    return problems


def main():
    pot, pos = sys.argv[1], sys.argv[2:]
    if not pos:
        sys.exit("po_check: no catalogue given")
    pot_keys = {(e.msgid, e.msgid_plural) for e in po_file.read(pot) if e.msgid != ""}
    problems = [p for path in pos for p in check_po(pot_keys, path)]
    for p in problems:
        print(p)
    print(f"po_check: {len(pot_keys)} texts, {len(pos)} catalogue(s), {len(problems)} problem(s)")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
