#!/usr/bin/env bash
# Throughput of `orvante-decode --all` on a SatNOGS export of 100,000 random beacons,
# beside the time `xxd -r -p` takes to turn the same hexadecimal text into bytes.
#   bench/decode_throughput.sh [BUILD_DIR] [LINES]
set -euo pipefail

build=${1:-build/dev}
lines=${2:-100000}
runs=3
work=$(mktemp -d /tmp/orvante_decode_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

decode=$build/tools/orvante-decode/orvante-decode
generate=$build/tools/orvante-decode/make_satnogs_export
for program in "$decode" "$generate"; do
  [ -x "$program" ] || { echo "missing $program: build the dev preset first" >&2; exit 1; }
done
command -v xxd >/dev/null || { echo "xxd is missing (Debian package xxd)" >&2; exit 1; }

input=$work/pass.csv
"$generate" "$lines" "$input"
# The frames alone as hexadecimal text, one line each, for xxd.
tail -n +2 "$input" | cut -c21- | tr -d '\r' >"$work/frames.hex"
bytes=$(stat -c %s "$input")

# Best of $runs: wall-clock seconds, and user plus system seconds (one core's work).
best() {
  for _ in $(seq "$runs"); do
    { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1
  done | awk 'NR == 1 || $1 < real { real = $1 }
              NR == 1 || $2 + $3 < cpu { cpu = $2 + $3 }
              END { print real, cpu }'
}

read -r decode_real decode_cpu < <(best "$decode" --all -o "$work/out.csv" "$input")
read -r xxd_real xxd_cpu < <(best xxd -r -p "$work/frames.hex")
records=$(($(wc -l <"$work/out.csv") - 1))

awk -v lines="$lines" -v bytes="$bytes" -v records="$records" \
    -v dr="$decode_real" -v dc="$decode_cpu" -v xr="$xxd_real" -v xc="$xxd_cpu" 'BEGIN {
  printf "input: %d lines, %.1f MB, %d records decoded\n", lines, bytes / 1e6, records
  printf "orvante-decode --all  wall %6.3f s  %7d frames/s  %5.1f MB/s\n", dr, records / dr, bytes / 1e6 / dr
  printf "orvante-decode --all  cpu  %6.3f s  %7d frames/s  %5.1f MB/s  (user + system)\n", dc, records / dc, bytes / 1e6 / dc
  printf "xxd -r -p             wall %6.3f s  cpu  %6.3f s\n", xr, xc
  printf "ratio orvante-decode / xxd: wall %.2f  cpu %.2f\n", dr / xr, dc / xc
}'
