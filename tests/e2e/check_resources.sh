#!/usr/bin/env bash
# Reads the resources back out of each executable as Windows' shell would: the icon group with
# its six sizes, the version record 1.1.0 named "lumenquill", and the manifest's DPI and code
# page settings.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for exe in "$@"; do
    name=$(basename "$exe")
    wrestool -x --type=group_icon "$exe" >"$work/icon.ico" || fail "$name: no icon group"
    sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' |
        sort -n | tr '\n' ' ')
    [ "$sizes" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "$name: icon sizes '$sizes'"
    mkdir -p "$work/png"
    icotool -x -o "$work/png" "$work/icon.ico" || fail "$name: icon images do not extract"

    # The version record is UTF-16: drop the zero bytes to read its strings.
    wrestool -x --raw --type=version "$exe" | tr -d '\0' >"$work/version" || fail "$name: no version record"
    grep -q 'ProductNamelumenquill' "$work/version" || fail "$name: product name"
    grep -q 'FileDescriptionlumenquill' "$work/version" || fail "$name: file description"
    grep -q 'FileVersion1\.1\.0' "$work/version" || fail "$name: file version"
    grep -q 'ProductVersion1\.1\.0' "$work/version" || fail "$name: product version"
    grep -q "OriginalFilename$name" "$work/version" || fail "$name: original file name"

    wrestool -x --raw --type=24 "$exe" >"$work/manifest" || fail "$name: no manifest"
    grep -q 'PerMonitorV2' "$work/manifest" || fail "$name: manifest lacks per-monitor DPI v2"
    grep -q '<activeCodePage[^>]*>UTF-8<' "$work/manifest" || fail "$name: manifest lacks UTF-8"
    echo "$name: icon $sizes; version record and manifest read back"
done
[ "$failures" -eq 0 ]
