#!/usr/bin/env bash
# Builds and runs every check: fuzz targets, the sanitizer suite, the Debian package with its
# checks, the Windows executables under Wine, then the release suite (last, so the output ends
# with ctest's summary).
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
JOBS="$(nproc)"

bash scripts/setup.sh

echo "== fuzzing (${FUZZ_SECONDS} s per target)"
cmake --preset fuzz -DLQ_WERROR=ON >/dev/null
cmake --build --preset fuzz -j "$JOBS" --target fuzz_make_seeds \
  fuzz_extract_message fuzz_decode_message_text fuzz_decode_text_file \
  fuzz_read_png fuzz_read_bmp fuzz_read_jpeg
bash scripts/fuzz.sh "$FUZZ_SECONDS"

echo "== test suite under address and undefined-behaviour sanitizers"
cmake --preset asan -DLQ_WERROR=ON >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS" --timeout 600

echo "== Debian package: installed files, lintian, a fresh Debian root"
started=$SECONDS
bash scripts/package.sh -DLQ_WERROR=ON
bash scripts/check_package.sh build/package/lumenquill_*.deb
echo "package built and checked in $((SECONDS - started)) s"

echo "== release build"
cmake --preset release -DLQ_WERROR=ON >/dev/null
cmake --build --preset release -j "$JOBS"

# The Linux release build's lumenquill-cli checks files written by the Windows one and back.
echo "== Windows executables: cross-built, tested under Wine"
cmake --preset windows -DLQ_WERROR=ON -DLQ_LINUX_CLI="$PWD/build/release/src/lumenquill-cli" >/dev/null
cmake --build --preset windows -j "$JOBS"
ctest --preset windows -j "$JOBS" --timeout 600

echo "== test suite, release build"
ctest --preset release -j "$JOBS" --timeout 600
