#!/bin/sh
# Import and live figures of two builds, measured one after the other in one run by the same
# harness (bench/window_startup, bench/live_bench):
#   bench/side_by_side.sh BEFORE_BUILD AFTER_BUILD [imports|live|all, default all]
# BEFORE_BUILD is made by bench/build_before.sh; AFTER_BUILD is a build of this tree (dev or
# Release) with its benches. Input files are made once in $BENCH_DATA (default
# /tmp/orvante_side_by_side). Each import runs in a fresh folder of its own, so that no
# conf.ini or archive of an earlier run is found: "after" without an archive (ARCHIVE=NO, as
# "before" had none) and "after+archive" with the default archive beside the program. Wall
# times depend on the machine's load, printed before and after; CPU times are the process's
# own. An import that has not ended after $IMPORT_TIMEOUT seconds (default 300) is cut off.
set -u
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
what=${3:-all}
data=${BENCH_DATA:-/tmp/orvante_side_by_side}
timeout_s=${IMPORT_TIMEOUT:-300}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$data"

load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)  ($(date -u +%H:%M:%S) UTC)"; }

make_data() {
  [ -s "$data/cap_100k.kss" ] || "$after/bench/make_capture" 100000 "$data/cap_100k.kss"
  [ -s "$data/cap_1m.kss" ] || "$after/bench/make_capture" 1000000 "$data/cap_1m.kss"
  if [ ! -s "$data/sat_1m_crlf.csv" ]; then
    "$after/tools/orvante-decode/make_satnogs_export" 1000000 "$data/sat_1m_crlf.csv"
  fi
  [ -s "$data/sat_1m_lf.csv" ] || tr -d '\r' < "$data/sat_1m_crlf.csv" > "$data/sat_1m_lf.csv"
  if [ ! -s "$data/sat_1m_same.csv" ]; then
    line=$(sed -n 2p "$data/sat_1m_crlf.csv")
    { sed -n 1p "$data/sat_1m_crlf.csv"; yes "$line" | head -n 1000000; } > "$data/sat_1m_same.csv"
    head -n 1001 "$data/sat_1m_crlf.csv" > "$data/sat_1k.csv"
  fi
  if [ ! -s "$data/lf_50mb.csv" ]; then
    head -c 52428800 /dev/zero | tr '\0' '\n' > "$data/lf_50mb.csv"
  fi
}

# One import in a fresh folder: build, conf.ini text, window_startup arguments.
import_once() {
  run=$(mktemp -d)
  cp "$1/bench/window_startup" "$run/"
  [ -n "$2" ] && printf '%s\r\n' "$2" > "$run/conf.ini"
  shift 2
  out=$(timeout "$timeout_s" /usr/bin/time -f "time_cpu_ms %U %S" "$run/window_startup" "$@" 2>&1)
  status=$?
  rm -rf "$run"
  if [ $status -ne 0 ]; then
    echo "cut off after $timeout_s s or failed (exit $status)"
    return
  fi
  value() { echo "$out" | sed -n "s/^$1 //p"; }
  printf '%s ms (cpu %s ms), unanswered %s ms, peak %s MB, dump tab +%s MB, %s records\n' \
    "$(value import_ms)" "$(value import_cpu_ms)" "$(value longest_unanswered_ms)" \
    "$(awk "BEGIN{printf \"%.1f\", $(value peak_kB | tr -dc 0-9) / 1024}")" \
    "$(awk "BEGIN{printf \"%.1f\", $(value dump_tab_adds_kB | tr -dc 0-9-) / 1024}")" \
    "$(value records)"
}

imports() {
  make_data
  echo "== imports from the menu: import time (process CPU), longest time the window did not"
  echo "   answer, peak resident memory, what opening the dump tab afterwards adds"
  load
  for case in "capture 100k:cap_100k.kss" "capture 1M:cap_1m.kss" \
    "SatNOGS 1M CR LF:--satnogs sat_1m_crlf.csv" "SatNOGS 1M LF:--satnogs sat_1m_lf.csv" \
    "SatNOGS 1k lines:--satnogs sat_1k.csv" "SatNOGS 1M equal lines:--satnogs sat_1m_same.csv" \
    "SatNOGS 50 MB of LF:--satnogs lf_50mb.csv"; do
    name=${case%%:*}
    args=${case#*:}
    option=""
    file=$args
    case $args in --satnogs*) option=--satnogs; file=${args#--satnogs };; esac
    echo "$name:"
    printf '  before         '; import_once "$before" "" $option "$data/$file"
    printf '  after          '; import_once "$after" "ARCHIVE=NO" $option "$data/$file"
    printf '  after+archive  '; import_once "$after" "" $option "$data/$file"
  done
  load
}

live() {
  # The same simulator drives both builds: the after build's, copied over the before's. The
  # harness itself encodes every frame it checks with the build's own encoder, which was slow
  # before: the stream of "before" lasts $BEFORE_STREAM_SECONDS (default 10) s, not 60.
  cp "$after/tools/orvante-sim" "$before/tools/orvante-sim"
  for side in before after; do
    eval build=\$$side
    seconds=60
    [ $side = before ] && seconds=${BEFORE_STREAM_SECONDS:-10}
    echo "== live road, $side"
    load
    /usr/bin/time -f "  (process CPU: %U s user, %S s sys)" \
      "$build/bench/live_bench" latency 100 2>&1 | grep -v "^QStandardPaths\|propagateSizeHints"
    /usr/bin/time -f "  (process CPU: %U s user, %S s sys)" \
      "$build/bench/live_bench" stream $seconds 2000 2>&1 |
      grep -v "^QStandardPaths\|propagateSizeHints"
    for octets in 272 46; do
      /usr/bin/time -f "  (process CPU: %U s user, %S s sys)" \
        "$build/bench/live_bench" flood 10 $octets 2>&1 |
        grep -v "^QStandardPaths\|propagateSizeHints"
    done
  done
  load
}

case $what in
  imports) imports ;;
  live) live ;;
  *) imports; live ;;
esac
