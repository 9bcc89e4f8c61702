#!/usr/bin/env bash
# Extracts the programs' texts into po/lumenquill.pot (or the file given) with xgettext from
# Debian's gettext package: every tr("…"), tr_mark("…"), trn(n, "…", "…", "…") and the CLI's
# prompt(io, "…", …) under src/, and the Windows release's texts (dist/windows/release_texts.py).
# Locations name the file only, so moving a line leaves the template as it was. With --merge
# it also brings each po/*.po up to the new template (msgmerge), for the translators.
set -euo pipefail
cd "$(dirname "$0")/.."
out=po/lumenquill.pot
merge=0
for arg in "$@"; do
  case "$arg" in
    --merge) merge=1 ;;
    *) out="$arg" ;;
  esac
done
find src -name '*.cpp' -o -name '*.hpp' | LC_ALL=C sort |
  xgettext --files-from=- --output="$out" --from-code=UTF-8 --language=C++ \
    --keyword= --keyword=tr --keyword=tr_mark --keyword=trn:2,4 --keyword=prompt:2 \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file \
    --package-name=lumenquill --msgid-bugs-address= --copyright-holder= \
    --no-wrap
# Then the Windows release's own texts: the installer's strings and the README.
xgettext --join-existing --output="$out" --from-code=UTF-8 --language=Python --keyword= \
  --keyword=_ --add-comments=TRANSLATORS: --add-location=file --no-wrap \
  --package-name=lumenquill --msgid-bugs-address= --copyright-holder= \
  dist/windows/release_texts.py
# The date would make every run differ.
sed -i '/^"POT-Creation-Date:/d' "$out"
if [ "$merge" = 1 ]; then
  for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-wrap --add-location=file "$po" "$out"
  done
fi
