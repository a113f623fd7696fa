#!/usr/bin/env bash
# Time and peak memory of `orvante-decode --all` on a SatNOGS export holding one 256 MB
# line and on a capture file holding one 100 MB record (each between two beacons), for
# each build folder given:
#   bench/long_input_figures.sh BUILD_DIR [BUILD_DIR...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [BUILD_DIR...]" >&2; exit 2; }
work=$(mktemp -d /tmp/orvante_long_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

line=$(printf '2022-02-17 00:00:00|%0544d' 0)
{
  printf 'timestamp|frame\r\n%s\r\n2022-02-17 00:00:01|' "$line"
  head -c $((256 << 20)) /dev/zero | tr '\0' 'A'
  printf '\r\n%s\r\n' "$line"
} >"$work/long_line.csv"
# FEND, command byte, 272 octets, FEND: a beacon record; the long record follows its FEND.
{
  printf '\300\000%0272d\300' 0
  head -c $((100 << 20)) /dev/zero | tr '\0' 'B'
  printf '\300\000%0272d\300' 0
} >"$work/long_record.kss"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for build in "$@"; do
  decode=$build/tools/orvante-decode/orvante-decode
  for input in long_line.csv long_record.kss; do
    /usr/bin/time -f "$build $input: %e s wall, %U s user, %S s system, peak %M kB" \
      "$decode" --all -o "$work/out.csv" "$work/$input" 2>&1 >/dev/null | tail -1
    echo "  records: $(($(wc -l <"$work/out.csv") - 1))"
  done
done
