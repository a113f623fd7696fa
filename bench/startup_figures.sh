#!/bin/sh
# Start-up time of the window against a bare Qt window of the same size, both started the
# same way, alternating, under one Xvfb:
#   bench/startup_figures.sh [build folder, default build/release] [runs, default 15]
#                            [kinds, default "bare program"; "bare program-all-cells program"
#                            also starts the window with every tab's cells made at once]
#                            [earlier build folder: its window, started in turn with the
#                            others as "before", for a before-and-after figure]
# The window starts as the program does, installed (conf.ini and archive in a temporary
# HOME), with the default conf.ini (RESTORE_HISTORY=YES) and an archive of 2000 frames, so
# that the history is refilled at every start. Prints each pair, then the medians and
# their ratio.
set -eu
build=${1:-build/release}
runs=${2:-15}
kinds=${3:-bare program}
before=${4:-}
if [ -n "$before" ]; then
  before=$(cd "$before" && pwd)
  kinds="$kinds before"
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/orvante_startup_XXXXXX")
trap 'rm -rf "$home"' EXIT
capture=$home/pass.kss
"$build/bench/make_capture" 2000 "$capture" >"$home/make_capture.out"
HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= \
  "$build/tools/orvante-archive/orvante-archive" load "$capture" >"$home/load.out"
export HOME="$home" XDG_CONFIG_HOME= XDG_DATA_HOME=
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  runs=$1
  kinds=$2
  # The earlier build starts its window as this build starts the program.
  start() {
    if [ "$1" = before ]; then "$3/bench/window_startup" --program; else "$2/bench/window_startup" --$1; fi
  }
  # One start of each, not timed: the files are then in the page cache for all.
  for kind in $kinds; do start $kind "$0" "$3" >/dev/null; done
  i=1
  while [ "$i" -le "$runs" ]; do
    for kind in $kinds; do
      start=$(date +%s%N)
      shown=$(start $kind "$0" "$3" | sed -n "s/^shown_at_ns //p")
      echo "$kind $(( (shown - start) / 1000000 ))"
    done
    i=$((i + 1))
  done
' "$build" "$runs" "$kinds" "$before" | awk '
  { ms[$1, ++n[$1]] = $2; printf "%-18s %4d ms\n", $1, $2 }
  function median(kind,   i, j, t, c) {
    c = n[kind]
    for (i = 1; i <= c; i++) v[i] = ms[kind, i]
    for (i = 2; i <= c; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
  }
  END {
    b = median("bare"); p = median("program")
    printf "median start to window shown: bare Qt window %d ms, orvante window %d ms (%d runs each)\n", b, p, n["bare"]
    printf "ratio: %.2f\n", p / b
    if (n["before"] > 0) {
      e = median("before")
      printf "the earlier build: %d ms, ratio %.2f\n", e, e / b
    }
    if (n["program-all-cells"] > 0) {
      a = median("program-all-cells")
      printf "every cell made before the window is shown: %d ms, ratio %.2f\n", a, a / b
    }
  }'
