#!/usr/bin/env bash
# Throughput of `orvante-decode --all` on one and on all cores, on a SatNOGS export of
# random beacons, beside the time `xxd -r -p` takes to turn the same hexadecimal text into
# bytes; both write to standard output thrown away, and the decoder once more into a file.
# Frames per second are given per wall-clock second and per second of CPU time (user plus
# system), the figure that holds on a machine shared with other work. With a second build
# folder, that build's decoder is measured in the same run and its output compared byte for
# byte (also on a capture file of as many frames).
#   bench/decode_throughput.sh [BUILD_DIR] [LINES] [OTHER_BUILD_DIR]
set -euo pipefail

build=${1:-build/dev}
lines=${2:-1000000}
other=${3:-}
runs=3
cores=$(nproc)
work=$(mktemp -d /tmp/orvante_decode_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

decode=$build/tools/orvante-decode/orvante-decode
generate=$build/tools/orvante-decode/make_satnogs_export
capture=$build/bench/make_capture
for program in "$decode" "$generate"; do
  [ -x "$program" ] || { echo "missing $program: build the dev preset first" >&2; exit 1; }
done
command -v xxd >/dev/null || { echo "xxd is missing (Debian package xxd)" >&2; exit 1; }

input=$work/pass.csv
"$generate" "$lines" "$input"
# The frames alone as hexadecimal text, one line each, for xxd.
tail -n +2 "$input" | cut -c21- | tr -d '\r' >"$work/frames.hex"
bytes=$(stat -c %s "$input")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "input: $lines lines, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB"

# Best of $runs: wall-clock seconds, and user plus system seconds.
best() {
  for _ in $(seq "$runs"); do
    { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1
  done | awk 'NR == 1 || $1 < real { real = $1 }
              NR == 1 || $2 + $3 < cpu { cpu = $2 + $3 }
              END { print real, cpu }'
}

read -r xxd_real xxd_cpu < <(best xxd -r -p "$work/frames.hex")
printf "%-20s wall %6.3f s  cpu %6.3f s\n" "xxd -r -p" "$xxd_real" "$xxd_cpu"

# name, then the command. Timed as xxd is, writing to standard output that is thrown
# away (a file would add the file system's time and the flush to disk of about 1 GB); then
# run once more into $work/<name>.csv, whose records are counted and compared.
measure() {
  local name=$1
  shift
  read -r real cpu < <(best "$@" -o - "$input")
  "$@" -o "$work/$name.csv" "$input"
  local records=$(($(wc -l <"$work/$name.csv") - 1))
  awk -v name="$name" -v records="$records" -v r="$real" -v c="$cpu" -v xr="$xxd_real" \
      -v xc="$xxd_cpu" 'BEGIN {
    printf "%-20s wall %6.3f s  cpu %6.3f s  %7d frames/s (%7d per cpu second)  ratio to xxd: wall %.2f cpu %.2f\n",
           name, r, c, records / r, records / c, r / xr, c / xc
  }'
}

measure "-j1 (one core)" "$decode" --all -j1
measure "-j$cores (all cores)" "$decode" --all -j"$cores"
read -r file_real file_cpu < <(best "$decode" --all -j1 -o "$work/file.csv" "$input")
printf "%-20s wall %6.3f s  cpu %6.3f s  (file system and flush to disk included)\n" \
  "-j1 into a file" "$file_real" "$file_cpu"
cmp "$work/-j1 (one core).csv" "$work/-j$cores (all cores).csv" && echo "-j1 and -j$cores: same bytes"

if [ -n "$other" ]; then
  measure "other build" "$other/tools/orvante-decode/orvante-decode" --all
  cmp "$work/other build.csv" "$work/-j1 (one core).csv" && echo "other build and -j1: same bytes"
  if [ -x "$capture" ]; then
    "$capture" "$lines" "$work/frames.kss"
    "$other/tools/orvante-decode/orvante-decode" --all -o "$work/other.kss.csv" "$work/frames.kss"
    for jobs in 1 "$cores"; do
      "$decode" --all -j"$jobs" -o "$work/kss$jobs.csv" "$work/frames.kss"
      cmp "$work/other.kss.csv" "$work/kss$jobs.csv" &&
        echo "capture file of $lines frames, other build and -j$jobs: same bytes"
    done
  fi
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
