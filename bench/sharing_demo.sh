#!/bin/sh
# Frame sharing live, on 127.0.0.1 only: orvante-sim feeds the whole program over TCP, the
# program shares every live beacon with the recording server sids-test-server, which is
# stopped for a while in the middle of the run and started again on the same port.
#   bench/sharing_demo.sh [build folder, default build/dev] [frames, default 300]
#                         [rate in frames/s, default 2] [server down at s, default 30]
#                         [seconds down, default 60] [station window PNG, default none]
# Prints what the simulator sent, what the program received, what the server recorded
# (and how many distinct frames), the program's "Frame sharing" lines along the way, and
# whether the recorded frames are exactly the received ones, each once.
# Run it under xvfb-run to use a display; without one the program runs offscreen.
set -eu
build=$(cd "${1:-build/dev}" && pwd)
frames=${2:-300}
rate=${3:-2}
down_at=${4:-30}
down_for=${5:-60}
png=${6:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/orvante_sharing_XXXXXX")
sim_pid= server_pid= demo_pid=
cleanup() {
  for pid in $demo_pid $server_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The first line of a program's log once it is there: "listening on 127.0.0.1:PORT".
port_of() {
  for _ in $(seq 100); do
    line=$(head -n 1 "$1" 2>/dev/null || true)
    case $line in listening*) echo "${line##*:}"; return 0 ;; esac
    sleep 0.1
  done
  echo "no port in $1" >&2
  exit 1
}

# The frames of KISS capture files as upper-case hex, one a line.
capture_hex() {
  od -An -v -tx1 "$@" | tr -s ' \n' '\n\n' | grep . | awk '
    function flush() { if (n > 1 && cmd == "00") print toupper(hex); n = 0; hex = ""; esc = 0 }
    $1 == "c0" { flush(); next }
    { b = $1
      if (esc) { b = (b == "dc") ? "c0" : (b == "dd") ? "db" : b; esc = 0 }
      else if (b == "db") { esc = 1; next }
      if (n == 0) cmd = b; else hex = hex b
      n++ }
    END { flush() }'
}

"$build/tools/sids-test-server" --port 0 > "$work/server1.log" &
server_pid=$!
server_port=$(port_of "$work/server1.log")
"$build/tools/orvante-sim" --port 0 --rate "$rate" --count "$frames" > "$work/sim.log" &
sim_pid=$!
sim_port=$(port_of "$work/sim.log")

mkdir "$work/station"
printf '%s\r\n' "TCP_SERVER=127.0.0.1" "TCP_PORT=$sim_port" "SIDS=YES" \
  "SIDS_URL=http://127.0.0.1:$server_port/api/telemetry/" "CALLSIGN=DL1ABC-7" \
  "LATITUDE=48.1351" "LONGITUDE=11.5820" "NORAD_ID=99999" > "$work/station/conf.ini"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "simulator on 127.0.0.1:$sim_port: $frames frames at $rate/s; sharing server on 127.0.0.1:$server_port"
limit=$((frames / rate + down_for + 600))
"$build/tools/sharing-live-demo" "$work/station" "$limit" 15 ${png:+"$png"} 2>"$work/demo.err" &
demo_pid=$!

sleep "$down_at"
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
echo "--- $(date -u +%T) UTC: sharing server stopped after $(grep -c '^[0-9]' "$work/server1.log") requests, for $down_for s"
sleep "$down_for"
"$build/tools/sids-test-server" --port "$server_port" > "$work/server2.log" &
server_pid=$!
port_of "$work/server2.log" > /dev/null
echo "--- $(date -u +%T) UTC: sharing server started again on 127.0.0.1:$server_port"

wait "$demo_pid"; demo_pid=
wait "$sim_pid" 2>/dev/null || true; sim_pid=
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=

cat "$work/server1.log" "$work/server2.log" | awk '/^[0-9]/ { print $5 }' > "$work/recorded.hex"
capture_hex "$work/station"/*_orvante.kss > "$work/received.hex"
sort "$work/recorded.hex" > "$work/recorded.sorted"
sort "$work/received.hex" > "$work/received.sorted"
echo "--- figures"
echo "simulator: $(tail -n 1 "$work/sim.log")"
echo "frames received by the program (capture file): $(wc -l < "$work/received.hex")"
echo "requests recorded by the server: $(wc -l < "$work/recorded.hex")" \
  "(before the stop $(grep -c '^[0-9]' "$work/server1.log"), after it $(grep -c '^[0-9]' "$work/server2.log"))"
echo "distinct frames recorded: $(sort -u "$work/recorded.hex" | wc -l)"
echo "frames recorded more than once: $(uniq -d "$work/recorded.sorted" | wc -l)"
echo "received frames never recorded: $(comm -23 "$work/received.sorted" "$work/recorded.sorted" | wc -l)"
echo "recorded frames never received: $(comm -13 "$work/received.sorted" "$work/recorded.sorted" | wc -l)"
if cmp -s "$work/received.sorted" "$work/recorded.sorted"; then
  echo "result: every received frame recorded exactly once"
else
  echo "result: MISMATCH between received and recorded frames"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
