#!/bin/bash
# The web page's figures: the first paint of "/" in headless Chromium on loopback, and the
# time /api/latest takes (median and 99th percentile) while orvante-sim sends 2000 frames a
# second and 20 pages listen to the live events.
# Usage: bench/web_page_bench.sh [build folder]   (default build/release)
set -euo pipefail
BUILD=${1:-build/release}
SIM=$BUILD/tools/orvante-sim
STATION=$BUILD/web/qt/web_bench_station
WORK=$(mktemp -d)
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

first_line_port() {  # waits for "... 127.0.0.1:<port>" in file $1
  for _ in $(seq 100); do
    if grep -q '127.0.0.1:' "$1" 2>/dev/null; then sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1" | head -1; return; fi
    sleep 0.1
  done
  echo "no port in $1" >&2; exit 1
}

"$SIM" --port 0 --rate 2000 --count 1000000 > "$WORK/sim.out" & PIDS+=($!)
SIM_PORT=$(first_line_port "$WORK/sim.out")
"$STATION" "$WORK" "$SIM_PORT" > "$WORK/station.out" & PIDS+=($!)
WEB_PORT=$(first_line_port "$WORK/station.out")
URL=http://127.0.0.1:$WEB_PORT
for _ in $(seq 20); do curl -sN "$URL/api/events" > /dev/null & PIDS+=($!); done
sleep 3

percentiles() {  # seconds, one a line, on standard input -> "median X ms, p99 Y ms"
  sort -g | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.99 + 0.999)];
    printf "median %.2f ms, p99 %.2f ms (%d requests)\n", m * 1000, p * 1000, NR }'
}

echo "== /api/latest under 2000 frames/s with 20 event-stream clients"
for _ in $(seq 200); do curl -s -o /dev/null -w '%{time_total}\n' "$URL/api/latest"; done | percentiles
FRAMES=$(curl -s "$URL/api/station" | sed -n 's/.*"frames":{"received":\([0-9]*\).*/\1/p')
echo "frames received by the station so far: $FRAMES"

echo "== first paint of / in headless Chromium (10 loads)"
DRIVER_PORT=$((20000 + RANDOM % 20000))
chromedriver --port=$DRIVER_PORT > /dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 100); do curl -s "http://127.0.0.1:$DRIVER_PORT/status" | grep -q '"ready":true' && break; sleep 0.1; done
DRIVER=http://127.0.0.1:$DRIVER_PORT
SESSION=$(curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session" -d '{"capabilities":{"alwaysMatch":{"browserName":"chrome","goog:chromeOptions":{"binary":"/usr/bin/chromium","args":["--headless=new","--no-sandbox","--disable-gpu","--disable-dev-shm-usage","--window-size=1100,900"]}}}}' |
  sed -n 's/.*"sessionId":"\([0-9a-f]*\)".*/\1/p')
SCRIPT='return performance.getEntriesByName(\"first-contentful-paint\").map(e => e.startTime)[0]'
for _ in $(seq 10); do
  curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session/$SESSION/url" -d "{\"url\":\"$URL/\"}" > /dev/null
  sleep 0.3
  curl -s -X POST -H 'Content-Type: application/json' "$DRIVER/session/$SESSION/execute/sync" \
    -d "{\"script\":\"$SCRIPT\",\"args\":[]}" | sed -n 's/.*"value":\([0-9.]*\).*/\1/p' | awk '{ printf "%.6f\n", $1 / 1000 }'
done | percentiles | sed 's/requests/loads/'
curl -s -X DELETE "$DRIVER/session/$SESSION" > /dev/null
