#!/usr/bin/env bash
# Encode and decode runs of the program, started the way a file manager does
# (kestrix --encode|--decode --close-when-done FOLDER) on the offscreen
# platform, against plain commands running the encoder on the same files:
# a shell loop, or xargs keeping as many encoders busy as the program's jobs.
# Program and command take turns round by round; figures are medians. The
# program runs its encoders at normal priority, as the commands do.
#   a) 10 WAV files of 60 s, 2 jobs: against xargs -P2  target <= 1.05
#                                     against the loop   target <= 0.58
#   b) 200 WAV files of 1 s, 1 job: time per file over the loop  target <= 5 ms
#   c) 200 MP3 decodes of 1 s, 1 job: the same                    target <= 5 ms
#   d) 1000 WAV files of 0.1 s, 4 jobs: peak memory               target <= 60 MB
#   e) 2000 WAV files of 0.1 s, 1 job: against the loop           target <= 1.3
#   f) 1000 MP3 decodes of 0.5 s, 1 job: against the loop         target <= 1.3
# ONLY=a (or any letters) runs some of them; ROUNDS sets the rounds (3).
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
rounds=${ROUNDS:-3}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A fresh copy of the program folder and a fresh home for every benchmark.
mkdir -p "$tmp/app" "$tmp/home"
cp "$build/bin/kestrix" "$build/bin/kestrix.dat" "$build"/bin/*.so "$tmp/app/"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The program's settings for the runs that follow: normal priority, N jobs.
set_jobs() { printf '[System]\r\nPriority=1\r\nJobs=%s\r\n' "$1" > "$tmp/app/kestrix.ini"; }

make_wavs() { # dir count seconds
  mkdir -p "$1"
  sox -n -r 44100 -c 2 -b 16 "$1/seed.wav" synth "$3" pinknoise vol 0.3
  for ((i = 0; i < $2; i++)); do cp "$1/seed.wav" "$1/f$(printf %04d "$i").wav"; done
  rm "$1/seed.wav"
}

make_mp3s() { # dir count seconds
  mkdir -p "$1"
  sox -n -r 44100 -c 2 -b 16 "$1/seed.wav" synth "$3" pinknoise vol 0.3
  lame --quiet -b 128 "$1/seed.wav" "$1/seed.mp3"
  rm "$1/seed.wav"
  for ((i = 0; i < $2; i++)); do cp "$1/seed.mp3" "$1/d$(printf %04d "$i").mp3"; done
  rm "$1/seed.mp3"
}

peak=0
run_program() { # mode dir
  local out
  # A question left open (a failed file) would wait for ever offscreen.
  out=$(/usr/bin/time -f '%M' timeout 900 "$tmp/app/kestrix" "$1" --close-when-done "$2" 2>&1 >/dev/null | tail -1)
  [[ $out =~ ^[0-9]+$ ]] && ((out > peak)) && peak=$out
  return 0
}

# One file through the encoder, as the plain commands run it.
convert_one() { # mode file
  if [ "$1" = --encode ]; then lame -b 128 -m j "$2" "${2%.*}.mp3" 2>/dev/null
  else lame --decode "$2" "${2%.*}.wav" 2>/dev/null; fi
}
export -f convert_one

status=0
# measure name mode dir outext count inext baseline (loop | xargsN)
# Sets prog_us and base_us to the medians in microseconds.
measure() {
  local name=$1 mode=$2 dir=$3 outext=$4 count=$5 inext=$6 baseline=$7
  local -a prog=() base=()
  for ((r = 0; r < rounds; r++)); do
    for order in $((r % 2)) $((1 - r % 2)); do
      rm -f "$dir"/*."$outext"
      local t0 t1
      t0=$(now)
      if [ "$order" = 0 ]; then
        run_program "$mode" "$dir"
      elif [ "$baseline" = loop ]; then
        for f in "$dir"/*."$inext"; do convert_one "$mode" "$f"; done
      else
        printf '%s\0' "$dir"/*."$inext" | xargs -0 -P "${baseline#xargs}" -n1 bash -c 'convert_one "$0" "$1"' "$mode"
      fi
      t1=$(now)
      [ "$order" = 0 ] && prog+=($(((t1 - t0) / 1000))) || base+=($(((t1 - t0) / 1000)))
    done
    local made
    made=$(find "$dir" -name "*.$outext" | wc -l)
    if [ "$made" != "$count" ]; then echo "$name: the program converted $made of $count files" >&2; status=1; fi
  done
  prog_us=$(median "${prog[@]}")
  base_us=$(median "${base[@]}")
  rm -f "$dir"/*."$outext"
}

ratio() { # name baseline-name target
  awk -v n="$1" -v b="$2" -v p="$prog_us" -v q="$base_us" -v t="$3" 'BEGIN {
    r = p / q
    printf "%s: kestrix %.2f s, %s %.2f s, ratio %.3f (target <= %s)%s\n", n, p/1e6, b, q/1e6, r, t, (r > t ? "  MISSED" : "")
    exit (r > t) }' || status=1
}

per_file() { # name count target-ms
  awk -v n="$1" -v c="$2" -v p="$prog_us" -v q="$base_us" -v t="$3" 'BEGIN {
    ms = (p - q) / c / 1000
    printf "%s: kestrix %.2f s, loop %.2f s, %.2f ms per file over the loop (target <= %s ms)%s\n", n, p/1e6, q/1e6, ms, t, (ms > t ? "  MISSED" : "")
    exit (ms > t) }' || status=1
}

only=${ONLY:-abcdef}
if [[ $only == *a* ]]; then
  make_wavs "$tmp/a" 10 60
  set_jobs 2
  measure "batch 10 x 60 s encode, 2 jobs" --encode "$tmp/a" mp3 10 wav xargs2
  ratio "batch 10 x 60 s encode, 2 jobs" "xargs -P2" 1.05
  measure "batch 10 x 60 s encode, 2 jobs" --encode "$tmp/a" mp3 10 wav loop
  ratio "batch 10 x 60 s encode, 2 jobs" "sequential loop" 0.58
  rm -rf "$tmp/a"
fi

if [[ $only == *b* ]]; then
  make_wavs "$tmp/b" 200 1
  set_jobs 1
  measure "batch 200 x 1 s encode, 1 job" --encode "$tmp/b" mp3 200 wav loop
  per_file "batch 200 x 1 s encode, 1 job" 200 5
  rm -rf "$tmp/b"
fi

if [[ $only == *c* ]]; then
  make_mp3s "$tmp/c" 200 1
  set_jobs 1
  measure "batch 200 x 1 s decode, 1 job" --decode "$tmp/c" wav 200 mp3 loop
  per_file "batch 200 x 1 s decode, 1 job" 200 5
  rm -rf "$tmp/c"
fi

if [[ $only == *d* ]]; then
  make_wavs "$tmp/d" 1000 0.1
  set_jobs 4
  peak=0
  rounds_saved=$rounds
  rounds=1
  measure "batch 1000 x 0.1 s encode, 4 jobs" --encode "$tmp/d" mp3 1000 wav xargs4
  rounds=$rounds_saved
  awk -v p="$peak" 'BEGIN { mb = p / 1024
    printf "batch 1000 x 0.1 s encode, 4 jobs: peak memory of the program %.0f MB (target <= 60 MB)%s\n", mb, (mb > 60 ? "  MISSED" : "")
    exit (mb > 60) }' || status=1
  rm -rf "$tmp/d"
fi

if [[ $only == *e* ]]; then
  make_wavs "$tmp/e" "${SHORT_FILES:-2000}" 0.1
  set_jobs 1
  measure "batch ${SHORT_FILES:-2000} x 0.1 s encode, 1 job" --encode "$tmp/e" mp3 "${SHORT_FILES:-2000}" wav loop
  ratio "batch ${SHORT_FILES:-2000} x 0.1 s encode, 1 job" "loop" 1.3
  rm -rf "$tmp/e"
fi

if [[ $only == *f* ]]; then
  make_mp3s "$tmp/f" "${DECODES:-1000}" 0.5
  set_jobs 1
  measure "batch ${DECODES:-1000} decodes, 1 job" --decode "$tmp/f" wav "${DECODES:-1000}" mp3 loop
  ratio "batch ${DECODES:-1000} decodes, 1 job" "loop" 1.3
  rm -rf "$tmp/f"
fi

echo "batch runs: peak memory of the program $((peak / 1024)) MB"
exit $status
