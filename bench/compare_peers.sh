#!/usr/bin/env bash
# Side by side, in one run: lumenquill-cli against steghide and stepic on a 12-megapixel
# photo-like cover with a 1 KiB text. Whole processes timed with hyperfine; peak memory
# from /usr/bin/time. Results go to build/bench-peers/ and to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS="${RUNS:-5}"
bash scripts/setup.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target lumenquill-cli lumenquill-make-cover

W=build/bench-peers
CLI=build/release/src/lumenquill-cli
mkdir -p "$W"
[ -f "$W/cover.jpg" ] || build/release/bench/lumenquill-make-cover "$W/cover"
# 1 KiB of plain text.
head -c 1024 < <(yes 'Zazolc gesla jazn, ukryta wiadomosc dla testu predkosci.') > "$W/msg.txt"

echo "== hide: 1 KiB text into the 12 MP cover"
hyperfine --warmup 1 --runs "$RUNS" --export-markdown "$W/hide.md" \
  --prepare "rm -f $W/lq.png" -n "lumenquill-cli hide (JPEG in, PNG out)" \
  "$CLI hide $W/cover.jpg $W/msg.txt -o $W/lq.png" \
  --prepare "rm -f $W/stepic.png" -n "stepic -e (PNG in, PNG out)" \
  "stepic -e -i $W/cover.png -t $W/msg.txt -o $W/stepic.png" \
  --prepare "rm -f $W/steghide.bmp" -n "steghide embed (BMP in, BMP out)" \
  "steghide embed -q -f -p '' -cf $W/cover.bmp -ef $W/msg.txt -sf $W/steghide.bmp"

# Leave the outputs of one run for the reveal.
rm -f "$W/lq.png" "$W/steghide.bmp"
"$CLI" hide "$W/cover.jpg" "$W/msg.txt" -o "$W/lq.png" >/dev/null
steghide embed -q -f -p '' -cf "$W/cover.bmp" -ef "$W/msg.txt" -sf "$W/steghide.bmp"

echo "== reveal: the 1 KiB text from the 12 MP output"
hyperfine --warmup 1 --runs "$RUNS" --export-markdown "$W/reveal.md" \
  -n "lumenquill-cli reveal (PNG)" "$CLI reveal $W/lq.png > $W/lq.txt" \
  -n "steghide extract (BMP)" "steghide extract -q -f -p '' -sf $W/steghide.bmp -xf $W/steghide.txt"
cmp "$W/lq.txt" "$W/msg.txt"

echo "== peak memory (maximum resident set size)"
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
rm -f "$W/lq.png" "$W/stepic.png" "$W/steghide.bmp"
printf '| command | peak RSS |\n|---|---|\n' | tee "$W/memory.md"
printf '| lumenquill-cli hide | %s MB |\n' "$(( $(peak "$CLI" hide "$W/cover.jpg" "$W/msg.txt" -o "$W/lq.png") / 1024 ))" | tee -a "$W/memory.md"
printf '| stepic -e | %s MB |\n' "$(( $(peak stepic -e -i "$W/cover.png" -t "$W/msg.txt" -o "$W/stepic.png") / 1024 ))" | tee -a "$W/memory.md"
printf '| steghide embed | %s MB |\n' "$(( $(peak steghide embed -q -f -p '' -cf "$W/cover.bmp" -ef "$W/msg.txt" -sf "$W/steghide.bmp") / 1024 ))" | tee -a "$W/memory.md"
printf '| lumenquill-cli reveal | %s MB |\n' "$(( $(peak "$CLI" reveal "$W/lq.png") / 1024 ))" | tee -a "$W/memory.md"
echo "decoded cover: $((4000 * 3000 * 4 / 1000000)) MB"
