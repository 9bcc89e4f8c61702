#!/bin/sh
# The template po/lumenquill.pot holds exactly the texts the code has: extracted again into a
# temporary file, it must be the same. Skipped (77) where xgettext is not installed.
set -eu
command -v xgettext >/dev/null || { echo "xgettext not installed (Debian's gettext)"; exit 77; }
root=$(dirname "$0")/..
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
bash "$root/scripts/extract_texts.sh" "$fresh" 2>/dev/null
if ! diff -u "$root/po/lumenquill.pot" "$fresh"; then
  echo "po/lumenquill.pot is behind the code: run scripts/extract_texts.sh --merge"
  exit 1
fi
