#!/bin/sh
# The window's pixels in a set of states, for comparing two builds pixel for pixel:
#   bench/window_pixels.sh BUILD OUT_FOLDER
# writes OUT_FOLDER/NAME.png (the window as drawn, QWidget::grab) and NAME.png.screen.png
# (as on the screen) for: an empty window (no archive), the bar chart of the first field
# with 2000 frames restored (first start), the line chart, a group chart, the first field
# with limits (bands on the chart, coloured cells), the second and third tabs opened, and
# bar and line charts of 40 records (labels placed by the chart itself).
# Every state starts in the same HOME path, so that texts naming it are the same for both
# builds. Compare two folders with:
#   for f in A/*.png; do echo "$(basename "$f") $(compare -metric AE "$f" B/"${f##*/}" null: 2>&1)"; done
set -eu
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
home=${TMPDIR:-/tmp}/orvante_window_pixels
capture=$(mktemp "${TMPDIR:-/tmp}/orvante_pixels_XXXXXX.kss")
few=$(mktemp "${TMPDIR:-/tmp}/orvante_pixels_XXXXXX.kss")
trap 'rm -rf "$home" "$capture" "$few"' EXIT
"$build/bench/make_capture" 2000 "$capture" >/dev/null
"$build/bench/make_capture" 40 "$few" >/dev/null
export XDG_CONFIG_HOME= XDG_DATA_HOME=

fresh_home() {  # $1: the capture the archive is loaded from, none for no archive
  rm -rf "$home"
  mkdir -p "$home"
  if [ "$1" != none ]; then
    HOME=$home "$build/tools/orvante-archive/orvante-archive" load "$1" >/dev/null
  fi
}

grab() {  # $1: name, then the chart arguments of window_startup --grab
  name=$1
  shift
  HOME=$home xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bench/window_startup" --grab "$out/$name.png" "$@" >/dev/null 2>&1
}

fresh_home none
grab empty
fresh_home "$capture"
grab bars
grab lines lines
grab group group 40
cat >>"$home/.config/orvante/limits.ini" <<'EOF'
[Seconds]
RED_LOW=500000000
YELLOW_LOW=1000000000
YELLOW_HIGH=3000000000
RED_HIGH=3500000000
[Subsecond]
YELLOW_HIGH=10
EOF
grab limits bars 0
grab limits_lines lines 0
for tab in 1 2; do
  printf '[General]\ntab=%s\n' "$tab" >"$home/.local/share/orvante/window_state.ini"
  grab "tab$tab" bars
done
fresh_home "$few"
grab few_bars bars
grab few_group group 40
grab few_lines lines
