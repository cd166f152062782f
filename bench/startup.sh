#!/usr/bin/env bash
# Start-up to the first shown window: kestrix (first start in a fresh copy of
# its folder, then warm starts) against a minimal Qt program showing an empty
# main window, interleaved in one run. Prints the ratio of the medians.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-15}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$build/bin" "$tmp/app"

now() { date +%s%N; }
declare -a prog base text
for ((i = 0; i < runs; i++)); do
  t0=$(now); KESTRIX_QUIT_WHEN_SHOWN=1 "$tmp/app/kestrix" >/dev/null 2>&1; t1=$(now)
  "$build/bench/bench_minimal_window" >/dev/null 2>&1; t2=$(now)
  "$build/bench/bench_minimal_text_window" >/dev/null 2>&1; t3=$(now)
  prog+=($(( (t1 - t0) / 1000 ))); base+=($(( (t2 - t1) / 1000 ))); text+=($(( (t3 - t2) / 1000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mp=$(median "${prog[@]}"); mb=$(median "${base[@]}"); mt=$(median "${text[@]}")
awk -v p="$mp" -v b="$mb" -v t="$mt" 'BEGIN {
  printf "startup: kestrix %.1f ms, empty Qt main window %.1f ms, ratio %.2f (target <= 1.5)\n", p/1000, b/1000, p/b
  printf "startup: Qt main window with menu, tabs and status text %.1f ms, ratio %.2f\n", t/1000, p/t }'
