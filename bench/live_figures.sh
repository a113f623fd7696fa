#!/bin/sh
# Figures of the live road through the real window (offscreen):
#   bench/live_figures.sh [build folder, default build/dev] [seconds, default 60] [rate, default 50]
# First the latency from a frame's last byte on the socket to the grid and chart painted,
# with 1000 records in the history; then orvante-sim at rate frames/s for the given time.
set -eu
build=${1:-build/dev}
seconds=${2:-60}
rate=${3:-50}
export QT_QPA_PLATFORM=offscreen
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/live_bench" latency 300 2>/dev/null
"$build/bench/live_bench" stream "$seconds" "$rate" 2>/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
