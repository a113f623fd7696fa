#!/usr/bin/env bash
# Builds the fuzz targets with clang 14 and libFuzzer and runs each for SECONDS (default 60).
# The committed corpora are the seeds; new inputs go to build/fuzz/corpus, and a crashing
# input is written to build/fuzz/artifacts. Exits non-zero when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(deframer_fuzz capture_reader_fuzz satnogs_fuzz configuration_fuzz decode_options_fuzz
         batch_blocks_fuzz sids_answer_fuzz archive_stamp_fuzz)

cmake --preset fuzz
cmake --build --preset fuzz -j 2 --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/${target}"
  artifacts="build/fuzz/artifacts/${target}/"
  mkdir -p "${work}" "${artifacts}"
  echo "== ${target}: ${seconds} s"
  if ! "build/fuzz/fuzz/${target}" "${work}" "fuzz/corpus/${target}" \
      -max_total_time="${seconds}" -max_len=12000 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="${artifacts}" -print_final_stats=1 2>"build/fuzz/${target}.log"; then
    echo "${target} failed; see build/fuzz/${target}.log and ${artifacts}"
    status=1
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "build/fuzz/${target}.log" || true
done
exit "${status}"
