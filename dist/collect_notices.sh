#!/usr/bin/env bash
# Copies the Debian copyright file of every package that provides a shared library the given
# programs link directly, as OUT_DIR/<package>; OUT_DIR/.stamp marks a complete set.
# Usage: collect_notices.sh OUT_DIR PROGRAM...
set -euo pipefail

out="$1"
shift
rm -rf "$out"
mkdir -p "$out"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
cache=$(ldconfig -p)
sonames=$(for program in "$@"; do
  LC_ALL=C readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
done | sort -u)

for soname in $sonames; do
  # The path the loader resolves, then the package that owns it; with merged /usr, dpkg may
  # know the file under /lib rather than /usr/lib or the other way round.
  path=$(awk -v so="$soname" -v dir="/$multiarch/" '$1 == so && index($NF, dir) && !found { print $NF; found = 1 }' <<<"$cache")
  [ -n "$path" ] || { echo "collect_notices: $soname not found" >&2; exit 1; }
  package=""
  for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr${path}"; do
    package=$(dpkg-query -S "$candidate" 2>/dev/null | awk -F: 'NR == 1 { print $1 }') && [ -n "$package" ] && break
  done
  [ -n "$package" ] || { echo "collect_notices: no package owns $path" >&2; exit 1; }
  [ -f "$out/$package" ] && continue
  copyright="/usr/share/doc/$package/copyright"
  [ -r "$copyright" ] || { echo "collect_notices: $copyright is missing" >&2; exit 1; }
  cp "$copyright" "$out/$package"
  chmod 0644 "$out/$package"
done
touch "$out/.stamp"
