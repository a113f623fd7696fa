#!/bin/sh
# Start-up time, KISS import time and peak memory of the window under Xvfb:
#   bench/window_figures.sh [build folder, default build/dev]
# A 100,000-frame capture file is made first (bench/make_capture).
set -eu
build=${1:-build/dev}
capture=${TMPDIR:-/tmp}/orvante_bench_100000.kss
"$build/bench/make_capture" 100000 "$capture"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    shown=$("$0/bench/window_startup" | sed -n "s/^shown_at_ns //p")
    echo "start to window shown: $(( (shown - start) / 1000000 )) ms"
  done
  "$0/bench/window_startup" "$1" | grep -v shown_at_ns
' "$build" "$capture"
rm -f "$capture"
