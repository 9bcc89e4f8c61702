#!/usr/bin/env bash
# Builds the Windows programs, the zip and the installer a second time from the same sources, in
# build/windows-again, without ccache (a cache hit would hide a compiler that is not
# deterministic), and compares them byte for byte with build/windows's. The libraries of
# build/windows's prefix are linked by both.
# Usage: check_reproducible.sh [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."

first=build/windows
again=build/windows-again
[ -d "$first/_deps/prefix" ] || { echo "check_reproducible: build the windows preset first" >&2; exit 1; }
rm -rf "$again"
cmake -S . -B "$again" -G Ninja --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DLQ_BUILD_TESTS=OFF -DLQ_WIN_DEPS_PREFIX="$PWD/$first/_deps/prefix" "$@" >/dev/null
CCACHE_DISABLE=1 cmake --build "$again" -j "$(nproc)" --target windows_zip windows_installer \
  >"$again.log" 2>&1 || { tail -n 40 "$again.log"; exit 1; }

failures=0
for file in src/lumenquill.exe src/lumenquill-cli.exe "lumenquill-*-windows.zip" "lumenquill-*-windows-setup.exe"; do
  # shellcheck disable=SC2086 # the names are globs
  a=$(ls $first/$file) b=$(ls $again/$file)
  if cmp -s "$a" "$b"; then
    echo "same bytes: $(basename "$a") ($(stat -c %s "$a") B)"
  else
    echo "FAIL: $(basename "$a") differs between the two builds"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && rm -rf "$again" "$again.log"
exit "$failures"
