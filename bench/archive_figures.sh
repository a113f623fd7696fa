#!/usr/bin/env bash
# Figures of the frame archive through orvante-archive: loading a capture file of distinct
# beacons into a fresh archive and again (every frame already known), a day of frames from
# the archive to CSV, and the archive's bytes per frame.
#   bench/archive_figures.sh [BUILD_DIR] [FRAMES]
set -euo pipefail

build=${1:-build/dev}
frames=${2:-100000}
runs=3
work=$(mktemp -d /tmp/orvante_archive_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

tool=$build/tools/orvante-archive/orvante-archive
generate=$build/bench/make_distinct_capture
for program in "$tool" "$generate"; do
  [ -x "$program" ] || { echo "missing $program: build the dev preset first" >&2; exit 1; }
done

capture=$work/capture.kss
"$generate" "$frames" "$capture"
archive=$work/a.sqlite

# One run: wall-clock seconds, and user plus system seconds (one core's work).
timed() {
  { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1, $2 + $3 }'
}
# Best of $runs of a command; before each run, the command "$1" prepares it.
best() {
  local prepare=$1
  shift
  for _ in $(seq "$runs"); do
    eval "$prepare"
    timed "$@"
  done | awk 'NR == 1 || $1 < real { real = $1 } NR == 1 || $2 < cpu { cpu = $2 }
              END { print real, cpu }'
}
report() {  # name frames real cpu
  awk -v name="$1" -v n="$2" -v r="$3" -v c="$4" 'BEGIN {
    printf "%-34s %7d frames  wall %6.3f s %8d frames/s  cpu %6.3f s %8d frames/s\n",
           name, n, r, n / r, c, n / c }'
}

read -r fresh_real fresh_cpu < <(best 'rm -f "$archive"*' "$tool" -a "$archive" load "$capture")
read -r known_real known_cpu < <(best ':' "$tool" -a "$archive" load "$capture")
day=$("$tool" -a "$archive" csv --from 2022-02-14 --to 2022-02-15 | tail -n +2 | wc -l)
read -r file_real file_cpu < <(best 'rm -f "$work/day.csv"' "$tool" -a "$archive" csv \
                                --from 2022-02-14 --to 2022-02-15 -o "$work/day.csv")
read -r out_real out_cpu < <(best ':' "$tool" -a "$archive" csv \
                              --from 2022-02-14 --to 2022-02-15 -o -)
bytes=$(stat -c %s "$archive")

echo "capture file: $frames distinct beacons, $(stat -c %s "$capture") bytes; load average $(cut -d' ' -f1 /proc/loadavg)"
report "load into a fresh archive" "$frames" "$fresh_real" "$fresh_cpu"
report "load again (all already known)" "$frames" "$known_real" "$known_cpu"
report "a day to CSV (file, synced)" "$day" "$file_real" "$file_cpu"
report "a day to CSV (standard output)" "$day" "$out_real" "$out_cpu"
awk -v b="$bytes" -v n="$frames" 'BEGIN {
  printf "archive size: %d bytes, %.1f bytes per distinct frame with one reception\n", b, b / n }'
