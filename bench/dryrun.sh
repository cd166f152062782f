#!/usr/bin/env bash
# A dry run over a tree of 10,000 WAV files (100 folders of 100):
#   kestrix --dry-run --keep-tree --output-dir OUT TREE
# says for each file what a run would do; against find over the same tree,
# which only lists it. Program and command take turns round by round;
# figures are medians. Target: the dry run takes <= 1 s.
# ROUNDS sets the rounds (5).
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
rounds=${ROUNDS:-5}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/app" "$tmp/home"
cp "$build/bin/kestrix" "$build/bin/kestrix.dat" "$tmp/app/"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"

# The files are empty: a dry run reads names, not sound.
for ((d = 0; d < 100; d++)); do
  dir="$tmp/tree/album $d"
  mkdir -p "$dir"
  for ((f = 1; f <= 100; f++)); do : > "$dir/Track $f.wav"; done
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -a prog base
for ((i = 0; i < rounds; i++)); do
  t0=${EPOCHREALTIME/./}
  "$tmp/app/kestrix" --dry-run --keep-tree --output-dir "$tmp/out" "$tmp/tree" > "$tmp/lines"
  t1=${EPOCHREALTIME/./}
  find "$tmp/tree" -type f > "$tmp/found"
  t2=${EPOCHREALTIME/./}
  prog+=($((t1 - t0))); base+=($((t2 - t1)))
done
lines=$(wc -l < "$tmp/lines")
found=$(wc -l < "$tmp/found")
if [ "$lines" != 10000 ] || [ "$found" != 10000 ] || [ -e "$tmp/out" ]; then
  echo "dry run: $lines lines for $found files, or it wrote something  FAILED"
  exit 1
fi
awk -v p="$(median "${prog[@]}")" -v b="$(median "${base[@]}")" 'BEGIN {
  printf "dry run of 10000 files: kestrix %.0f ms, find %.0f ms, ratio %.1f (target: <= 1000 ms)%s\n",
         p/1000, b/1000, p/b, (p > 1000000 ? "  MISSED" : "") }
  END { exit (p > 1000000) }' </dev/null
