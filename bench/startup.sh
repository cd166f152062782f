#!/usr/bin/env bash
# Start-up to the first shown window: kestrix (first start in a fresh copy of
# its folder, then warm starts) against a minimal Qt program showing an empty
# main window, interleaved in one run. Prints the ratio of the best times (what
# the program costs when the machine leaves it alone) and, for scale, of the
# medians.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-15}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$build/bin" "$tmp/app"
# For scale: the same program with the plain look (skin "None"), which shows
# what drawing the default skin costs.
cp -r "$build/bin" "$tmp/plain"
KESTRIX_QUIT_WHEN_SHOWN=1 "$tmp/plain/kestrix" >/dev/null 2>&1
sed -i 's/^Skin=.*/Skin=None/' "$tmp/plain/sondrik.ini"

# Microseconds from the shell's own clock: no process is started to read it.
declare -a prog base text plain
for ((i = 0; i < runs; i++)); do
  t0=${EPOCHREALTIME/./}; KESTRIX_QUIT_WHEN_SHOWN=1 "$tmp/app/kestrix" >/dev/null 2>&1; t1=${EPOCHREALTIME/./}
  "$build/bench/bench_minimal_window" >/dev/null 2>&1; t2=${EPOCHREALTIME/./}
  "$build/bench/bench_minimal_text_window" >/dev/null 2>&1; t3=${EPOCHREALTIME/./}
  KESTRIX_QUIT_WHEN_SHOWN=1 "$tmp/plain/kestrix" >/dev/null 2>&1; t4=${EPOCHREALTIME/./}
  prog+=($((t1 - t0))); base+=($((t2 - t1))); text+=($((t3 - t2))); plain+=($((t4 - t3)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
best() { printf '%s\n' "$@" | sort -n | head -1; }
awk -v p="$(best "${prog[@]}")" -v b="$(best "${base[@]}")" -v t="$(best "${text[@]}")" \
    -v mp="$(median "${prog[@]}")" -v mb="$(median "${base[@]}")" -v n="$(best "${plain[@]}")" 'BEGIN {
  printf "startup: kestrix %.1f ms, empty Qt main window %.1f ms, ratio %.2f (target <= 1.5)%s\n", p/1000, b/1000, p/b, (p/b > 1.5 ? "  MISSED" : "")
  printf "  medians: kestrix %.1f ms, empty window %.1f ms, ratio %.2f\n", mp/1000, mb/1000, mp/mb
  printf "  Qt main window with menu, tabs and status text %.1f ms, ratio of kestrix to it %.2f\n", t/1000, p/t
  printf "  kestrix with the plain look (skin None) %.1f ms, ratio %.2f\n", n/1000, n/b }'
