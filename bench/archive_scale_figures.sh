#!/bin/sh
# The archive's costs at 100 k, 1 M and 10 M frames, two builds side by side in one run:
#   bench/archive_scale_figures.sh BEFORE_BUILD AFTER_BUILD [SIZES, default "100000 1000000
#                                  10000000"]
# BEFORE_BUILD is any Release build with bench/archive_scale, bench/window_startup and
# tools/orvante-archive: for the archive as it was before its scale work, commit b763dcd with
# this tree's bench/archive_scale.cpp added (its harness uses only the archive's long-standing
# interface). AFTER_BUILD is a Release build of this tree.
# Archives and input files live in $BENCH_DATA (default /work/bench-data), made once and kept:
# an archive of N beacons (base_N.sqlite) is written by the before build's harness, and
# copied for each build; the after build brings its copy to its own schema on first opening
# (timed). Every run adds a few hundred thousand new frames to each archive, and a long load
# to the largest, so that the files grow from one run to the next. Figures per row: CPU per
# frame of the load (the harness's LoadCaptureFile, the tool's batch: 50000, or BEFORE_BATCH
# for the before build), bytes written per frame (/proc/self/io), the window's import of
# 100 k new frames (wall, CPU, peak memory), start-up with and without RESTORE_HISTORY=YES,
# and counting and reading the last week. The machine's load is printed with each size.
# WINDOW_1M=1 adds the window's import of 1,000,000 new frames; LONG_LOAD sets the length of
# the long load (default 4,000,000 frames).
set -u
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
sizes=${3:-"100000 1000000 10000000"}
data=${BENCH_DATA:-/work/bench-data}
timeout_s=${IMPORT_TIMEOUT:-600}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$data/caps"

load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at $(date -u +%H:%M:%S) UTC"; }
value() { echo "$2" | sed -n "s/^.*$1 \([^ ]*\).*$/\1/p" | head -n 1; }

# A capture file of COUNT beacons from FIRST on, made once.
capture() {
  file="$data/caps/beacons_$1_$2.kss"
  [ -s "$file" ] || "$after/bench/archive_scale" capture "$file" "$1" "$2"
  echo "$file"
}

# Start-up of the window with a conf.ini: milliseconds from start to the window shown.
startup_ms() {
  run=$(mktemp -d)
  cp "$1/bench/window_startup" "$run/"
  printf '%s\r\n' "$2" "$3" > "$run/conf.ini"
  best=""
  for _ in 1 2 3; do
    start=$(date +%s%N)
    shown=$("$run/window_startup" 2>/dev/null | sed -n "s/^shown_at_ns //p")
    ms=$(( (shown - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  rm -rf "$run"
  echo "$best"
}

# The window's import of a capture file into an archive: "wall ms / cpu ms / peak MB".
window_import() {
  run=$(mktemp -d)
  cp "$1/bench/window_startup" "$run/"
  printf '%s\r\n' "ARCHIVE=$2" > "$run/conf.ini"
  out=$(timeout "$timeout_s" "$run/window_startup" "$3" 2>/dev/null)
  rm -rf "$run"
  printf '%s ms / cpu %s ms / %s MB' "$(echo "$out" | sed -n 's/^import_ms //p')" \
    "$(echo "$out" | sed -n 's/^import_cpu_ms //p')" \
    "$(awk "BEGIN{printf \"%.0f\", $(echo "$out" | sed -n 's/^peak_kB //p' | tr -dc 0-9) / 1024}")"
}

runs_file="$data/runs"
[ -s "$runs_file" ] || echo 0 > "$runs_file"
run=$(( $(cat "$runs_file") + 1 ))
echo "$run" > "$runs_file"

echo "== the window's import without an archive (ARCHIVE=NO), after build ($(load))"
echo "100k new: $(window_import "$after" NO "$(capture 290000000 100000)")"
echo "1M new:   $(window_import "$after" NO "$(capture 291000000 1000000)")"

for size in $sizes; do
  base="$data/base_$size.sqlite"
  if [ ! -s "$base" ]; then
    echo "making $base"
    "$before/bench/archive_scale" make "$base" "$size"
  fi
  for side in before after; do
    copy="$data/${side}_$size.sqlite"
    if [ ! -s "$copy" ]; then
      cp "$base" "$copy"
      eval build=\$$side
      t0=$(date +%s%N)
      "$build/tools/orvante-archive/orvante-archive" -a "$copy" summary > /dev/null
      echo "$side: first opening of the $size-frame archive (schema steps and summary): $(( ($(date +%s%N) - t0) / 1000000 )) ms"
    fi
  done
  echo
  echo "== $size frames ($(load))"
  # New beacons of this run, above every number used before.
  first=$(( 200000000 + run * 10000000 ))
  new=$(capture "$first" 100000)
  window=$(capture $(( first + 1000000 )) 100000)
  for side in before after; do
    eval build=\$$side
    copy="$data/${side}_$size.sqlite"
    batch=50000
    [ $side = before ] && batch=${BEFORE_BATCH:-50000}
    fresh=$("$build/bench/archive_scale" load "$copy" "$new" $batch)
    again=$("$build/bench/archive_scale" load "$copy" "$new" $batch)
    week=$("$build/bench/archive_scale" week "$copy")
    imported=$(window_import "$build" "$copy" "$window")
    plain=$(startup_ms "$build" "ARCHIVE=$copy" "RESTORE_HISTORY=NO")
    restored=$(startup_ms "$build" "ARCHIVE=$copy" "RESTORE_HISTORY=YES")
    printf '%-6s load new: %5s us/frame %5s B/frame | known: %5s us/frame | window import 100k new: %s\n' \
      $side "$(value cpu_us_per_frame "$fresh")" "$(value write_bytes_per_frame "$fresh")" \
      "$(value cpu_us_per_frame "$again")" "$imported"
    printf '       start-up %s ms, with history restored %s ms | week (%s receptions): count and newest 1000 %s ms, first %s ms | whole archive: %s ms\n' \
      "$plain" "$restored" "$(value "week count" "$week")" "$(value "week.* best" "$week")" \
      "$(value "week.* first" "$week")" "$(value "whole.* best" "$week")"
    if [ "${WINDOW_1M:-0}" = 1 ]; then
      big=$(capture $(( first + 1100000 )) 1000000)
      printf '       window import 1M new: %s\n' "$(window_import "$build" "$copy" "$big")"
    fi
  done
done
# A load long enough to hold every kind of move of the frame hashes at the largest size
# (the recent ones into the middle ones many times, and those into the large table once):
# the figure per frame with the moves' share in it (after only; the before build moves no
# hashes, its cost per frame is the same in any long load).
largest=$(echo $sizes | awk '{ print $NF }')
long_count=${LONG_LOAD:-4000000}
long=$(capture $(( 200000000 + run * 10000000 + 2200000 )) "$long_count")
echo
echo "== after, $largest frames: a load of $long_count new frames, every move of the hashes in it ($(load))"
"$after/bench/archive_scale" load "$data/after_$largest.sqlite" "$long" 50000

# What SQLite alone takes to write a new frame's rows, and to find them there again.
echo
echo "== the rows of 100,000 new frames written straight into a new archive, after build ($(load))"
rm -f "$data/floor.sqlite"*
"$after/bench/archive_scale" floor "$data/floor.sqlite" 100000
rm -f "$data/floor.sqlite"*

echo
echo "== orvante-archive load of 1,000,000 new frames into an empty archive ($(load))"
file=$(capture 300000000 1000000)
for side in before after; do
  eval build=\$$side
  rm -f "$data/tool_$side.sqlite"*
  /usr/bin/time -f "$side: %e s wall, %U s user, %S s system, peak %M kB" \
    "$build/tools/orvante-archive/orvante-archive" -a "$data/tool_$side.sqlite" load "$file" \
    > /dev/null
  rm -f "$data/tool_$side.sqlite"*
done
load
