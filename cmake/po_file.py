"""Strict reading of gettext PO files, shared by the catalogue generator and the checks.

Every entry's msgid, msgid_plural, msgstr (or msgstr[i]), flags and translator comments; a line
that is none of these fails with the file and line.
"""
import re


class PoError(Exception):
    pass


class Entry:
    def __init__(self, line):
        self.line = line
        self.msgid = None
        self.msgid_plural = None
        self.msgstr = {}  # form index -> text; a singular entry has only index 0
        self.flags = set()
        self.obsolete = False

    @property
    def fuzzy(self):
        return "fuzzy" in self.flags


_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r"}


def _unquote(text, where):
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise PoError(f"{where}: expected a quoted string, found {text!r}")
    body, out, i = text[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in _ESCAPES:
                raise PoError(f"{where}: unknown escape in {text!r}")
            out.append(_ESCAPES[body[i + 1]])
            i += 2
        elif c == '"':
            raise PoError(f"{where}: unescaped quote in {text!r}")
        else:
            out.append(c)
            i += 1
    return "".join(out)


_KEYWORD = re.compile(r'^(msgid|msgid_plural|msgstr|msgstr\[(\d+)\]|msgctxt)\s+(".*")$')


def read(path):
    """The entries of a PO file, the header (msgid "") first if present."""
    entries, entry, field = [], None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = raw.strip()
        obsolete = line.startswith("#~")
        if obsolete:
            continue  # obsolete entries are kept by the tools for history only
        if not line:
            entry, field = None, None
            continue
        if line.startswith("#"):
            if entry is not None and entry.msgid is not None:
                entry, field = None, None
            if entry is None:
                entry = Entry(number)
                entries.append(entry)
            if line.startswith("#,"):
                entry.flags.update(flag.strip() for flag in line[2:].split(","))
            continue
        if line.startswith('"'):
            if entry is None or field is None:
                raise PoError(f"{where}: a continued string with nothing to continue")
            value = _unquote(line, where)
            kind, index = field
            if kind == "msgid":
                entry.msgid += value
            elif kind == "msgid_plural":
                entry.msgid_plural += value
            else:
                entry.msgstr[index] += value
            continue
        m = _KEYWORD.match(line)
        if not m:
            raise PoError(f"{where}: not PO syntax: {raw!r}")
        keyword, index, value = m.group(1), m.group(2), _unquote(m.group(3), where)
        if keyword == "msgctxt":
            raise PoError(f"{where}: msgctxt is not supported: the Polish text alone is the key")
        if keyword == "msgid":
            if entry is None or entry.msgid is not None:
                entry = Entry(number)
                entries.append(entry)
            entry.msgid, field = value, ("msgid", None)
        elif entry is None or entry.msgid is None:
            raise PoError(f"{where}: {keyword} before its msgid")
        elif keyword == "msgid_plural":
            entry.msgid_plural, field = value, ("msgid_plural", None)
        else:
            i = int(index) if index is not None else 0
            if (index is None) != (entry.msgid_plural is None):
                raise PoError(f"{where}: msgstr{'[N]' if index is None else ''} does not match "
                              f"the entry's {'plural' if entry.msgid_plural else 'singular'} msgid")
            if i in entry.msgstr:
                raise PoError(f"{where}: msgstr[{i}] given twice")
            entry.msgstr[i], field = value, ("msgstr", i)
    entries = [e for e in entries if e.msgid is not None]
    for e in entries:
        if not e.msgstr:
            raise PoError(f"{path}:{e.line}: an entry without msgstr")
    keys = {}
    for e in entries:
        key = (e.msgid, e.msgid_plural)
        if key in keys:
            raise PoError(f"{path}:{e.line}: the same msgid as line {keys[key]}")
        keys[key] = e.line
    return entries


def header_fields(entries):
    for e in entries:
        if e.msgid == "":
            return dict(line.split(":", 1) for line in e.msgstr[0].split("\n") if ":" in line)
    return {}


def placeholders(text):
    return sorted(re.findall(r"\{[a-z_]+\}", text))
