#!/usr/bin/env python3
"""The manual page keeps up with the CLI's own help and source: every command, option and exit
code the help names, and every exit status and terminal prompt the source has, is in the page;
every help line fits an 80-column console.
The pages, as configure_file writes them, and the program carry the build's version and
release date.
With --lang=en first, the English pages against the CLI's English help and prompts.
Usage: man_page_test.py [--lang=en] CLI VERSION DATE CLI_PAGE [OTHER_PAGE...]"""
import os
import re
import subprocess
import sys

ARGS = sys.argv[1:]
LANG = ARGS.pop(0) if ARGS[0].startswith("--lang=") else "--lang=pl"
CLI, VERSION, DATE, PAGE = ARGS[:4]
ENGLISH = LANG == "--lang=en"
EXIT_SECTION = '.SH "EXIT STATUS"' if ENGLISH else '.SH "KOD WYJŚCIA"'
EXIT_CODES = "Exit status: " if ENGLISH else "Kody wyjścia: "
QUOTES = "“”" if ENGLISH else "„”"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args):
    return subprocess.run([CLI, LANG, *args], capture_output=True, text=True, check=True).stdout


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


TITLE = re.compile(rf'\.TH \S+ 1 "{re.escape(DATE)}" "\S+ {re.escape(VERSION)}" ".+"')
for path in ARGS[3:]:
    title = re.search(r"^\.TH .*$", read(path), re.M)
    check(title and TITLE.fullmatch(title[0]), f"{path}: no .TH with {DATE} and {VERSION}")
check(run("--version") == f"lumenquill-cli {VERSION}\n", f"--version does not name version {VERSION}")

page = read(PAGE).replace("\\-", "-").replace("\\fI", "").replace("\\fP", "")
exit_section = page.split(EXIT_SECTION, 1)[1].split(".SH", 1)[0]

commands = re.findall(r"^  lumenquill-cli (\w+)", run("--help"), re.M)
check(commands == ["hide", "reveal", "info"], f"commands in the help: {commands}")
# Every help line fits an 80-column console whole (the last column left free, since a console
# wraps a line that fills it).
for args in [["--help"]] + [[c, "--help"] for c in commands]:
    for line in run(*args).split("\n"):
        check(len(line) <= 79, f"{' '.join(args)}: a line of {len(line)} columns: {line!r}")
for command in commands:
    help_text = run(command, "--help")
    check(f".B {command}" in page or f".B lumenquill-cli {command}" in page,
          f"{command}: not described in the page")
    for option in sorted(set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", help_text))):
        check(option in page, f"{command}: option {option} is not in the page")
    codes = re.search(EXIT_CODES + r"(.*?)\n\n", help_text + "\n\n", re.S).group(1)
    for code in re.findall(r"(?:^|,\s+)(\d+) ", codes):
        check(f".B {code}\n" in exit_section, f"{command}: exit code {code} is not in the page")

# What the program itself can answer, read from its source: every exit status and every prompt.
CLI_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "cli")
# The statuses are the catalogue's, which words every outcome with its status.
CATALOGUE_SOURCE = os.path.join(os.path.dirname(CLI_SOURCE), "catalogue")
STATUSES = re.findall(r"constexpr int (EXIT_\w+) = (\d+);", read(f"{CATALOGUE_SOURCE}/report.hpp"))
check(STATUSES, "no exit statuses found in catalogue/report.hpp")
for name, code in STATUSES:
    check(f".B {code}\n" in exit_section, f"{name} ({code}) is not in the page")
PROMPTS = re.findall(r'prompt\(io, "([^"]+)"', read(f"{CLI_SOURCE}/commands.cpp"))
check(PROMPTS, "no prompts found in commands.cpp")
if ENGLISH:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
    import po_file  # noqa: E402
    english = {e.msgid: e.msgstr[0] for e in po_file.read(
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "po", "en.po"))}
    PROMPTS = [english.get(p, p) for p in PROMPTS]
for prompt in PROMPTS:
    check(f"{QUOTES[0]}{prompt.strip()}{QUOTES[1]}" in page, f"the prompt {prompt!r} is not in the page")

sys.exit(1 if failures else 0)
