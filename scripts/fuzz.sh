#!/usr/bin/env bash
# Runs each libFuzzer target from the fuzz preset for the given number of seconds, starting
# from the committed corpus plus freshly generated seeds. A crash fails the run and leaves
# its input in build/fuzz/artifacts/; copy it into fuzz/corpus/<target>/ to keep it.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-60}"
BUILD=build/fuzz
WORK="$BUILD/work"
mkdir -p "$WORK" "$BUILD/artifacts"

"$BUILD/fuzz/fuzz_make_seeds" "$WORK/seeds-fuzz_extract_message" "$WORK/seeds-fuzz_read_bmp" \
  "$WORK/seeds-fuzz_exif_orientation"
# Small real-world PNGs from the shared test data seed the PNG reader.
mkdir -p "$WORK/seeds-fuzz_read_png" "$WORK/seeds-fuzz_read_first_rows"
find tests/testdata/images/png -name '*.png' -size -4k -exec cp -n {} "$WORK/seeds-fuzz_read_png/" \; 2>/dev/null || true
find tests/testdata/images/png -name '*.png' -size -4k -exec cp -n {} "$WORK/seeds-fuzz_read_first_rows/" \; 2>/dev/null || true

TARGETS=(fuzz_extract_message fuzz_decode_message_text fuzz_decode_text_file
  fuzz_read_png fuzz_read_first_rows fuzz_read_bmp fuzz_read_jpeg fuzz_exif_orientation)
JOBS="${FUZZ_JOBS:-$(nproc)}"

run_target() {
  local target="$1"
  "$BUILD/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
    "$WORK/corpus-$target" >"$WORK/$target.log" 2>&1
}

# Reports a finished target; a crash, leak or timeout fails the whole run.
finish() {
  local target="$1" status="$2"
  echo "-- $target"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$WORK/$target.log"
    echo "fuzz: $target failed; the input is in $BUILD/artifacts/" >&2
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$WORK/$target.log" || true
}

# One target per core at a time; a failure stops the others.
pids=()
names=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for target in "${TARGETS[@]}"; do
  corpus="$WORK/corpus-$target"
  mkdir -p "$corpus"
  for seeds in fuzz/corpus/"$target" "$WORK/seeds-$target"; do
    if [ -d "$seeds" ]; then
      find "$seeds" -type f -exec cp -n {} "$corpus"/ \;
    fi
  done
  run_target "$target" &
  pids+=("$!")
  names+=("$target")
  if [ "${#pids[@]}" -ge "$JOBS" ]; then
    status=0
    wait "${pids[0]}" || status=$?
    finish "${names[0]}" "$status"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  finish "${names[$i]}" "$status"
done
