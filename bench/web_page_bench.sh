#!/bin/bash
# The web page's figures: the first contentful paint of "/" in headless Chromium on
# loopback, and the time /api/latest takes (median and 99th percentile, on one kept-alive
# connection), each for an idle station and for one that orvante-sim sends 2000 frames a
# second to while 20 pages listen to the live events.
# Usage: bench/web_page_bench.sh [build folder]   (default build/release)
set -euo pipefail
BUILD=${1:-build/release}
SIM=$BUILD/tools/orvante-sim
STATION=$BUILD/web/qt/web_bench_station
WORK=$(mktemp -d)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

port_in() {  # waits for "... 127.0.0.1:<port>" in file $1
  for _ in $(seq 100); do
    if grep -q '127.0.0.1:' "$1" 2>/dev/null; then
      sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1" | head -1
      return
    fi
    sleep 0.1
  done
  echo "no port in $1" >&2
  exit 1
}

percentiles() {  # seconds, one a line -> "median X ms, p99 Y ms (N <what>)"
  sort -g | awk -v what="$1" '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)];
    p = v[int(NR * 0.99 + 0.999)]; printf "median %.2f ms, p99 %.2f ms (%d %s)\n", m * 1000, p * 1000, NR, what }'
}

DRIVER_PORT=$((20000 + RANDOM % 20000))
chromedriver --port=$DRIVER_PORT > /dev/null 2>&1 & PIDS+=($!)
DRIVER=http://127.0.0.1:$DRIVER_PORT
for _ in $(seq 100); do curl -s "$DRIVER/status" | grep -q '"ready":true' && break; sleep 0.1; done
SESSION=$(curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session" -d '{"capabilities":{"alwaysMatch":{"browserName":"chrome","goog:chromeOptions":{"binary":"/usr/bin/chromium","args":["--headless=new","--no-sandbox","--disable-gpu","--disable-dev-shm-usage","--window-size=1100,900"]}}}}' |
  sed -n 's/.*"sessionId":"\([0-9a-f]*\)".*/\1/p')

measure() {  # $1: the station's address
  local url=$1 i
  local many=()
  for i in $(seq 500); do many+=(-o /dev/null "$url/api/latest"); done
  curl -s -w '%{time_total}\n' "${many[@]}" | percentiles "requests of /api/latest"
  # The first contentful paint, and when the page's last byte had come (navigation timing).
  local paint='return performance.getEntriesByName(\"first-contentful-paint\").map(e => e.startTime)[0]'
  local page='return performance.getEntriesByType(\"navigation\")[0].responseEnd'
  for i in $(seq 10); do
    curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session/$SESSION/url" -d "{\"url\":\"$url/?load=$i\"}" > /dev/null
    sleep 0.3
    for script in "$paint" "$page"; do
      curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session/$SESSION/execute/sync" \
        -d "{\"script\":\"$script\",\"args\":[]}" | sed -n 's/.*"value":\([0-9.]*\).*/\1/p' |
        awk '{ printf "%.6f ", $1 / 1000 }'
    done
    echo
  done > "$WORK/loads"
  cut -d' ' -f1 "$WORK/loads" | percentiles "loads, first contentful paint of /"
  cut -d' ' -f2 "$WORK/loads" | percentiles "loads, the page's last byte from navigation start"
}

echo "== idle station (no KISS server)"
mkdir "$WORK/idle"
"$STATION" "$WORK/idle" 1 > "$WORK/idle.out" & IDLE=$!; PIDS+=($IDLE)
measure "http://127.0.0.1:$(port_in "$WORK/idle.out")"
kill $IDLE

echo "== 2000 frames/s from orvante-sim, 20 pages on the live events"
mkdir "$WORK/live"
"$SIM" --port 0 --rate 2000 --count 1000000 > "$WORK/sim.out" & PIDS+=($!)
"$STATION" "$WORK/live" "$(port_in "$WORK/sim.out")" > "$WORK/live.out" & PIDS+=($!)
URL=http://127.0.0.1:$(port_in "$WORK/live.out")
for _ in $(seq 20); do curl -sN "$URL/api/events" > /dev/null & PIDS+=($!); done
sleep 3
measure "$URL"
FRAMES=$(curl -s "$URL/api/station" | sed -n 's/.*"frames":{"received":\([0-9]*\).*/\1/p')
echo "frames received by the station: $FRAMES"
curl -s -X DELETE "$DRIVER/session/$SESSION" > /dev/null
