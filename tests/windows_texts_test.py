#!/usr/bin/env python3
"""The Windows release's texts in every language: the README is the Polish, then each
catalogue's translation, the Polish standing in for what a catalogue lacks; the installer gets
each language NSIS knows, Polish first, with its strings escaped for NSIS and {version} and
{folder} as the script's own values.
Usage: windows_texts_test.py SOURCE_DIR"""
import os
import runpy
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
TEXTS = runpy.run_path(os.path.join(SOURCE, "dist", "windows", "release_texts.py"))
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def po(entries):
    def quoted(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'
    body = 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n'
    for msgid, msgstr in entries:
        body += f"\nmsgid {quoted(msgid)}\nmsgstr {quoted(msgstr)}\n"
    return body


def generate(catalogues):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "dist", "windows"))
        os.makedirs(os.path.join(root, "po"))
        shutil.copy(os.path.join(SOURCE, "dist", "windows", "release_texts.py"),
                    os.path.join(root, "dist", "windows"))
        for code, entries in catalogues.items():
            with open(os.path.join(root, "po", code + ".po"), "w", encoding="utf-8") as f:
                f.write(po(entries))
        readme, nsh = os.path.join(root, "README.txt"), os.path.join(root, "texts.nsh")
        subprocess.run([sys.executable, os.path.join(SOURCE, "cmake", "windows_texts.py"), root,
                        "4.5.6", readme, nsh], check=True)
        with open(readme, encoding="utf-8") as f, open(nsh, encoding="utf-8") as g:
            return f.read(), g.read()


title, *rest = TEXTS["README"]
link = TEXTS["INSTALLER"]["LQ_CONSOLE_LINK"]
finish = TEXTS["INSTALLER"]["LQ_FINISH_TEXT"]
readme, nsh = generate({
    # English lacks one paragraph; Esperanto is a language NSIS has no name for here.
    "en": [(title, "Lumenquill {version} for Windows"), (rest[0], "One paragraph."),
           (link, 'Lumenquill — "command line" for $PATH'),
           (finish, "Version {version} in:\n{folder}")],
    "eo": [(title, "Lumenquill {version} por Windows")],
})
polish = "\n\n".join(TEXTS["README"]).replace("{version}", "4.5.6")
english = "\n\n".join(["Lumenquill 4.5.6 for Windows", "One paragraph.", *rest[1:]])
check(readme.startswith(polish + "\n\n\nLumenquill 4.5.6 for Windows\n\nOne paragraph.\n\n"),
      f"README: {readme[:200]!r}")
check(english + "\n\n\nLumenquill 4.5.6 por Windows" in readme, "README: English, then Esperanto")
check(readme.endswith("\n") and not readme.endswith("\n\n"), "README: one line end at its end")

lines = nsh.splitlines()
languages = [line for line in lines if line.startswith("!insertmacro MUI_LANGUAGE")]
check(languages == ['!insertmacro MUI_LANGUAGE "Polish"', '!insertmacro MUI_LANGUAGE "English"'],
      f"installer languages: {languages}")
check('LangString LQ_CONSOLE_LINK ${LANG_ENGLISH} "Lumenquill — $\\"command line$\\" for $$PATH"'
      in lines, "a quote and a dollar escaped for NSIS")
check('LangString LQ_FINISH_TEXT ${LANG_ENGLISH} "Version ${VERSION} in:$\\r$\\n$INSTDIR"' in lines,
      "line feeds, the version and the folder as NSIS writes them")
# English lacks LQ_CLOSE_FIRST: the Polish stands in.
close = TEXTS["INSTALLER"]["LQ_CLOSE_FIRST"]
check(f'LangString LQ_CLOSE_FIRST ${{LANG_ENGLISH}} "{close}"' in lines, "Polish for a missing text")
check(len([line for line in lines if line.startswith("LangString")]) == 2 * len(TEXTS["INSTALLER"]),
      "each string once per installer language")
sys.exit(1 if failures else 0)
