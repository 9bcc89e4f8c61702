#!/usr/bin/env bash
# Reads the resources back out of each executable as Windows' shell would: the icon group with
# its six sizes, the version record named "lumenquill" with each program's own description,
# the publisher and the copyright, every resource marked Polish, and the manifest, both with the
# build's version, and the manifest's DPI, code page, long path and privilege settings; and the
# executable's hardening as its header and contents show it, and the stack protector in every
# library built for them (they parse the images), as their archives' symbols show it.
# Usage: check_resources.sh VERSION LIBRARY_DIR EXE...
set -euo pipefail

version=$1
libraries=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for exe in "$@"; do
    name=$(basename "$exe")
    others=$(wrestool -l "$exe" | grep -cv -- '--language=1045 ' || true)
    [ "$others" = 0 ] || fail "$name: $others resources not marked Polish"
    wrestool -x --type=group_icon "$exe" >"$work/icon.ico" || fail "$name: no icon group"
    sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' |
        sort -n | tr '\n' ' ')
    [ "$sizes" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "$name: icon sizes '$sizes'"
    mkdir -p "$work/png"
    icotool -x -o "$work/png" "$work/icon.ico" || fail "$name: icon images do not extract"

    # The version record's strings are UTF-16, each key followed by its value: read as key=value.
    wrestool -x --raw --type=version "$exe" >"$work/version.res" || fail "$name: no version record"
    python3 -c 'import re, sys
runs = [r for r in re.split("[\x00-\x1f]+", open(sys.argv[1], "rb").read().decode("utf-16-le", "replace")) if r]
print("\n".join(a + "=" + b for a, b in zip(runs, runs[1:])))' "$work/version.res" >"$work/version"
    case $name in
    lumenquill-cli.exe) description="lumenquill-cli — wiersz poleceń" ;;
    *) description=lumenquill ;;
    esac
    for entry in ProductName=lumenquill "FileDescription=$description" "FileVersion=$version" \
        "ProductVersion=$version" "OriginalFilename=$name" "CompanyName=The Lumenquill developers" \
        "LegalCopyright=Copyright (c) 2026 The Lumenquill developers, MIT licence"; do
        grep -qxF "$entry" "$work/version" || fail "$name: no $entry in the version record"
    done

    wrestool -x --raw --type=24 "$exe" >"$work/manifest" || fail "$name: no manifest"
    grep -qF "name=\"Lumenquill\" version=\"$version.0\"" "$work/manifest" || fail "$name: manifest version"
    grep -q 'PerMonitorV2' "$work/manifest" || fail "$name: manifest lacks per-monitor DPI v2"
    grep -q '<activeCodePage[^>]*>UTF-8<' "$work/manifest" || fail "$name: manifest lacks UTF-8"
    grep -q '<longPathAware[^>]*>true<' "$work/manifest" || fail "$name: manifest lacks longPathAware"
    grep -q '<requestedExecutionLevel level="asInvoker"' "$work/manifest" || fail "$name: manifest lacks asInvoker"
    # The header: randomised and no-execute, no time stamp, the window program aware of Remote
    # Desktop sessions; the stack protector's runtime linked in; only the system's DLLs.
    x86_64-w64-mingw32-objdump -p "$exe" >"$work/header"
    for flag in DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA; do
        grep -qw "$flag" "$work/header" || fail "$name: no $flag"
    done
    if [ "$name" = lumenquill.exe ]; then
        grep -qw TERMINAL_SERVICE_AWARE "$work/header" || fail "$name: not TERMINAL_SERVICE_AWARE"
    fi
    grep -q '^Time/Date.*1970$' "$work/header" || fail "$name: a time stamp in the header"
    grep -qF 'stack smashing detected' "$exe" || fail "$name: built without the stack protector"
    dlls=$(sed -n 's/.*DLL Name: //p' "$work/header" | tr 'A-Z' 'a-z' |
        grep -vxE '(advapi32|bcrypt|gdi32|kernel32|msvcrt|ole32|opengl32|shell32|user32|comdlg32|shlwapi)\.dll' || true)
    [ -z "$dlls" ] || fail "$name: needs DLLs beside it: $dlls"
    echo "$name: icon $sizes; version record and manifest read back"
done
# Every function with a local array calls the protector's failure on a broken canary: each
# library has many. The checked C library calls show only where the compiler cannot prove a
# size, so only the libraries together are asked for one.
checked=0
for lib in deflate freetype glfw3 jpeg spng turbojpeg; do
    archive="$libraries/lib$lib.a"
    if [ ! -f "$archive" ]; then
        fail "no $archive"
        continue
    fi
    x86_64-w64-mingw32-nm "$archive" 2>/dev/null >"$work/symbols" || true
    grep -q ' U __stack_chk_fail$' "$work/symbols" || fail "lib$lib.a: built without the stack protector"
    if grep -q ' U __chk_fail$' "$work/symbols"; then
        checked=$((checked + 1))
    fi
done
[ "$checked" -gt 0 ] || fail "no library built with _FORTIFY_SOURCE"
echo "libraries: stack protector in each, checked calls in $checked"
[ "$failures" -eq 0 ]
