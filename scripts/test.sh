#!/usr/bin/env bash
# Builds and runs every check: fuzz targets, the sanitizer suite, the Debian package with its
# checks, the Windows executables under Wine and their second, byte-compared build, then the
# release suite (last, so the output ends
# with ctest's summary and the stage's time).
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
JOBS="$(nproc)"

# Each stage announces itself and, once it ends or fails, the seconds it took.
stage_name=""
stage_started=0
end_stage() {
  if [ -n "$stage_name" ]; then
    echo "== $stage_name done in $((SECONDS - stage_started)) s"
  fi
}
stage() {
  end_stage
  stage_name=$1
  stage_started=$SECONDS
  echo "== $stage_name"
}
failed_stage() {
  echo "== $stage_name failed after $((SECONDS - stage_started)) s"
}
trap failed_stage ERR

stage "set-up"
bash scripts/setup.sh

stage "formatting"
bash scripts/check_format.sh

stage "fuzzing (${FUZZ_SECONDS} s per target)"
cmake --preset fuzz -DLQ_WERROR=ON >/dev/null
cmake --build --preset fuzz -j "$JOBS" --target fuzz_make_seeds \
  fuzz_extract_message fuzz_decode_message_text fuzz_decode_text_file \
  fuzz_read_png fuzz_read_first_rows fuzz_read_bmp fuzz_read_jpeg fuzz_exif_orientation
bash scripts/fuzz.sh "$FUZZ_SECONDS"

stage "test suite under address and undefined-behaviour sanitizers"
cmake --preset asan -DLQ_WERROR=ON >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS" --timeout 600

stage "Debian package: installed files, lintian, a fresh Debian root"
bash scripts/package.sh -DLQ_WERROR=ON
bash scripts/check_package.sh build/package/lumenquill_*.deb

stage "release build"
cmake --preset release -DLQ_WERROR=ON >/dev/null
cmake --build --preset release -j "$JOBS"

# The Linux release build's lumenquill-cli checks files written by the Windows one and back.
stage "Windows executables: cross-built, tested under Wine"
cmake --preset windows -DLQ_WERROR=ON -DLQ_LINUX_CLI="$PWD/build/release/src/lumenquill-cli" >/dev/null
cmake --build --preset windows -j "$JOBS"
ctest --preset windows -j "$JOBS" --timeout 600

stage "Windows release: the programs, zip and installer built again, the same bytes"
bash scripts/check_reproducible.sh -DLQ_WERROR=ON

stage "test suite, release build"
ctest --preset release -j "$JOBS" --timeout 600
end_stage
