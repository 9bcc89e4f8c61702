#!/usr/bin/env bash
# Side by side, in one run: lumenquill-cli against steghide and stepic on a 12-megapixel cover
# with a 1 KiB text. The first cover is a cut of a real photograph (mate-backgrounds), the second
# the synthetic photo-like image, which compresses far better and so flatters a PNG writer.
# Whole processes timed with hyperfine, peak memory from /usr/bin/time (median of RUNS); the
# ratios are against the peers measured in the same run. Results go to build/bench-peers/.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS="${RUNS:-7}"
bash scripts/setup.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target lumenquill-cli lumenquill-make-cover

W=build/bench-peers
CLI=build/release/src/lumenquill-cli
mkdir -p "$W"
# 1 KiB of plain text.
head -c 1024 < <(yes 'Zazolc gesla jazn, ukryta wiadomosc dla testu predkosci.') > "$W/msg.txt"

peak_median() {
  local prepare="$1"
  shift
  for _ in $(seq "$RUNS"); do
    eval "$prepare"
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for kind in real synthetic; do
  D="$W/$kind"
  mkdir -p "$D"
  [ -f "$D/cover.jpg" ] || build/release/bench/lumenquill-make-cover "$D/cover" "$kind"

  echo "== $kind cover: hide 1 KiB"
  hyperfine --warmup 1 --runs "$RUNS" --export-json "$D/hide.json" \
    --prepare "rm -f $D/lq.png" -n lq_hide \
    "$CLI hide $D/cover.jpg $W/msg.txt -o $D/lq.png" \
    --prepare "rm -f $D/steghide.bmp" -n steghide_embed \
    "steghide embed -q -f -p '' -cf $D/cover.bmp -ef $W/msg.txt -sf $D/steghide.bmp"
  # stepic takes seconds per run: three runs place it.
  hyperfine --runs 3 --export-json "$D/stepic.json" \
    --prepare "rm -f $D/stepic.png" -n stepic_encode \
    "stepic -e -i $D/cover.png -t $W/msg.txt -o $D/stepic.png"

  rm -f "$D/lq.png" "$D/steghide.bmp"
  "$CLI" hide "$D/cover.jpg" "$W/msg.txt" -o "$D/lq.png" >/dev/null
  steghide embed -q -f -p '' -cf "$D/cover.bmp" -ef "$W/msg.txt" -sf "$D/steghide.bmp"

  echo "== $kind cover: reveal"
  hyperfine --warmup 1 --runs "$RUNS" --export-json "$D/reveal.json" \
    -n lq_reveal "$CLI reveal $D/lq.png > $D/lq.txt" \
    -n steghide_extract "steghide extract -q -f -p '' -sf $D/steghide.bmp -xf $D/steghide.txt"
  cmp "$D/lq.txt" "$W/msg.txt"

  echo "== $kind cover: peak memory"
  {
    echo "lq_hide $(peak_median "rm -f $D/lq2.png" "$CLI" hide "$D/cover.jpg" "$W/msg.txt" -o "$D/lq2.png")"
    echo "steghide_embed $(peak_median "rm -f $D/sh2.bmp" steghide embed -q -f -p '' -cf "$D/cover.bmp" -ef "$W/msg.txt" -sf "$D/sh2.bmp")"
    echo "lq_reveal $(peak_median ":" "$CLI" reveal "$D/lq.png")"
    echo "steghide_extract $(peak_median "rm -f $D/sh2.txt" steghide extract -q -f -p '' -sf "$D/steghide.bmp" -xf "$D/sh2.txt")"
  } > "$D/memory.txt"
  stat -c '%n %s' "$D/cover.jpg" "$D/lq.png" "$D/steghide.bmp" > "$D/sizes.txt"
done

python3 - "$W" <<'EOF' | tee "$W/summary.md"
import json, statistics, sys
w = sys.argv[1]
print("| cover | what | lumenquill | steghide | ratio |")
print("|---|---|---|---|---|")
for kind in ("real", "synthetic"):
    med = {}
    for step in ("hide", "reveal", "stepic"):
        for r in json.load(open(f"{w}/{kind}/{step}.json"))["results"]:
            med[r["command"]] = statistics.median(r["times"]) * 1000
    mem = dict(line.split() for line in open(f"{w}/{kind}/memory.txt"))
    rows = [("hide, ms", med["lq_hide"], med["steghide_embed"]),
            ("reveal, ms", med["lq_reveal"], med["steghide_extract"]),
            ("hide peak, MiB", int(mem["lq_hide"]) / 1024, int(mem["steghide_embed"]) / 1024),
            ("reveal peak, MiB", int(mem["lq_reveal"]) / 1024, int(mem["steghide_extract"]) / 1024)]
    for what, ours, peer in rows:
        print(f"| {kind} | {what} | {ours:.1f} | {peer:.1f} | {ours / peer:.2f}x |")
    print(f"| {kind} | stepic encode, ms | | {med['stepic_encode']:.1f} | |")
    sizes = dict(line.split() for line in open(f"{w}/{kind}/sizes.txt"))
    print(f"| {kind} | output, B | {sizes[f'{w}/{kind}/lq.png']} | {sizes[f'{w}/{kind}/steghide.bmp']} | |")
EOF
