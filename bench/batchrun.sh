#!/usr/bin/env bash
# Encode and decode runs of the program, started the way a file manager does
# (kestrix --encode|--decode --close-when-done FOLDER) on the offscreen
# platform, against a shell loop running the encoder on the same files. The
# two are interleaved round by round; the ratio is of the medians.
#   a) 20 WAV files of 10 s    target <= 1.05
#   b) 2000 WAV files of 0.1 s target <= 1.3
#   c) 1000 MP3 decodes        target <= 1.3
# ONLY=a (or b, c) runs one of them; ROUNDS sets the rounds (3).
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
rounds=${ROUNDS:-3}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A fresh copy of the program folder and a fresh home for every benchmark.
mkdir -p "$tmp/app" "$tmp/home"
cp "$build/bin/kestrix" "$build/bin/kestrix.dat" "$tmp/app/"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

make_wavs() { # dir count seconds
  mkdir -p "$1"
  sox -n -r 44100 -c 2 -b 16 "$1/seed.wav" synth "$3" pinknoise vol 0.3
  for ((i = 0; i < $2; i++)); do cp "$1/seed.wav" "$1/f$(printf %04d "$i").wav"; done
  rm "$1/seed.wav"
}

peak=0
run_program() { # mode dir
  local out
  # A question left open (a failed file) would wait for ever offscreen.
  out=$(/usr/bin/time -f '%M' timeout 900 "$tmp/app/kestrix" "$1" --close-when-done "$2" 2>&1 >/dev/null | tail -1)
  [[ $out =~ ^[0-9]+$ ]] && ((out > peak)) && peak=$out
  return 0
}

status=0
# bench name mode dir outext count target
bench() {
  local name=$1 mode=$2 dir=$3 outext=$4 target=$6
  local -a prog base
  for ((r = 0; r < rounds; r++)); do
    for order in $((r % 2)) $((1 - r % 2)); do
      rm -f "$dir"/*."$outext"
      local t0 t1
      t0=$(now)
      if [ "$order" = 0 ]; then
        run_program "$mode" "$dir"
      else
        for f in "$dir"/*.${7}; do
          if [ "$mode" = --encode ]; then lame -b 128 -m j "$f" "${f%.*}.mp3" 2>/dev/null
          else lame --decode "$f" "${f%.*}.wav" 2>/dev/null; fi
        done
      fi
      t1=$(now)
      [ "$order" = 0 ] && prog+=($(((t1 - t0) / 1000))) || base+=($(((t1 - t0) / 1000)))
    done
    local made
    made=$(find "$dir" -name "*.$outext" | wc -l)
    if [ "$made" != "$5" ]; then echo "$name: the program converted $made of $5 files" >&2; status=1; fi
  done
  local mp mb
  mp=$(median "${prog[@]}"); mb=$(median "${base[@]}")
  awk -v n="$name" -v p="$mp" -v b="$mb" -v t="$target" 'BEGIN {
    r = p / b
    printf "%s: kestrix %.2f s, lame loop %.2f s, ratio %.3f (target <= %s)%s\n", n, p/1e6, b/1e6, r, t, (r > t ? "  MISSED" : "")
    exit (r > t) }' || status=1
  rm -f "$dir"/*."$outext"
}

only=${ONLY:-abc}
if [[ $only == *a* ]]; then
  make_wavs "$tmp/a" 20 10
  bench "batch 20 x 10 s encode" --encode "$tmp/a" mp3 20 1.05 wav
fi

if [[ $only == *b* ]]; then
  make_wavs "$tmp/b" "${SHORT_FILES:-2000}" 0.1
  bench "batch ${SHORT_FILES:-2000} x 0.1 s encode" --encode "$tmp/b" mp3 "${SHORT_FILES:-2000}" 1.3 wav
  rm -rf "$tmp/b"
fi

[[ $only == *c* ]] || { echo "batch runs: peak memory of the program $((peak / 1024)) MB"; exit $status; }
mkdir -p "$tmp/c"
sox -n -r 44100 -c 2 -b 16 "$tmp/c/seed.wav" synth 0.5 pinknoise vol 0.3
lame --quiet -b 128 "$tmp/c/seed.wav" "$tmp/c/seed.mp3"
rm "$tmp/c/seed.wav"
for ((i = 0; i < ${DECODES:-1000}; i++)); do cp "$tmp/c/seed.mp3" "$tmp/c/d$(printf %04d "$i").mp3"; done
rm "$tmp/c/seed.mp3"
bench "batch ${DECODES:-1000} decodes" --decode "$tmp/c" wav "${DECODES:-1000}" 1.3 mp3

echo "batch runs: peak memory of the program $((peak / 1024)) MB"
exit $status
