#!/usr/bin/env bash
# Every benchmark and figure script, one after the other, on the dev build:
#   bench/run_benchmarks.sh [build folder, default build/dev]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}

for bench in decoding_bench presentation_bench intake_bench export_bench archive_bench plot_bench \
    window_bench; do
  if [ -x "$build/bench/$bench" ]; then
    echo "== $bench"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/$bench"
  fi
done
echo "== orvante-decode throughput"
bench/decode_throughput.sh "$build"
echo "== window start-up, import and memory"
bench/window_figures.sh "$build"
if [ -x bench/live_figures.sh ]; then
  echo "== live road"
  bench/live_figures.sh "$build"
fi
echo "== frame archive"
bench/archive_figures.sh "$build"
