#!/bin/sh
# The station service's figures:
#   bench/service_figures.sh BUILD [ARCHIVE] [SECONDS]
# BUILD is a Release build folder of this tree (service/orvante-station, tools/orvante-sim);
# ARCHIVE a frame archive to start from (default $BENCH_DATA/base_1000000.sqlite, 1,000,000
# frames; copied, never changed); SECONDS the live run's length (default 60).
#  1. Idle: connected to a KISS server that sends nothing, with the 1,000,000-frame archive:
#     resident memory (VmRSS, VmHWM) and wake-ups per second over 60 s, counted as the
#     context switches of all its threads (/proc/PID/task/*/status: every wake-up from a
#     sleep is one voluntary switch), without and with the watchdog of the shipped unit
#     (WatchdogSec=60: WATCHDOG=1 every 30 s).
#  2. Live: orvante-sim at 2,000 frames/s for SECONDS, with 20 clients on the web page's
#     event stream: frames captured and archived, CPU, peak memory, and the service's own
#     figure of the time from a read's arrival to the archive's commit of its last frame.
set -u
build=$(cd "$1" && pwd)
data=${BENCH_DATA:-/work/bench-data}
source=${2:-$data/base_1000000.sqlite}
seconds=${3:-60}
station=$build/service/orvante-station
sim=$build/tools/orvante-sim
run=$(mktemp -d)
pids=""
trap 'kill $pids 2>/dev/null; rm -rf "$run"' EXIT

load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at $(date -u +%H:%M:%S) UTC"; }
# Voluntary and involuntary context switches of every thread of process $1.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2}
         END {print v + 0, n + 0}'
}
status_kb() { awk -v k="$2:" '$1 == k {print $2}' /proc/"$1"/status; }
cpu_ms() { awk '{print ($14 + $15) * 1000 / 100}' /proc/"$1"/stat; }
# orvante-sim with the arguments given, in the background; sets sim_pid and sim_port.
start_sim() {
  "$sim" --port 0 "$@" > "$run/sim.out" &
  sim_pid=$!
  pids="$pids $!"
  while ! grep -q listening "$run/sim.out" 2>/dev/null; do sleep 0.05; done
  sim_port=$(sed -n 's/.*://p' "$run/sim.out" | head -n 1)
}
# orvante-station on conf.ini in $run, in the background; sets pid once it is ready.
start_station() {
  "$station" --config "$run/conf.ini" 2> "$run/log.txt" &
  pid=$!
  pids="$pids $!"
  while ! grep -q '^<5>ready' "$run/log.txt" 2>/dev/null; do sleep 0.05; done
}
stop_station() {
  kill -TERM "$pid"
  wait "$pid"
}

echo "orvante-station figures, $(nproc) cores; $(load)"
cp "$source" "$run/orvante_archive.sqlite"
frames=$(sqlite3 "$run/orvante_archive.sqlite" "SELECT count(*) FROM receptions")
echo "archive: $frames receptions, $(du -m "$run/orvante_archive.sqlite" | cut -f1) MB"

# 1. Idle. A first start brings an archive of an older build to this one's schema: not idle.
start_sim --rate 0.01 --count 1000
printf 'TCP_SERVER=127.0.0.1\r\nTCP_PORT=%s\r\n' "$sim_port" > "$run/conf.ini"
t0=$(date +%s.%N)
start_station
echo "first start (schema brought up to date if needed): $(echo "$t0 $(date +%s.%N)" |
  awk '{printf "%.1f", $2 - $1}') s to ready, VmHWM $(status_kb "$pid" VmHWM) kB"
stop_station
for watchdog in "" 60000000; do
  if [ -n "$watchdog" ]; then
    export WATCHDOG_USEC=$watchdog
    label="idle, WatchdogSec=60"
  else
    unset WATCHDOG_USEC
    label="idle"
  fi
  start_station
  sleep 5
  set -- $(switches "$pid")
  v0=$1 n0=$2
  sleep 60
  set -- $(switches "$pid")
  echo "$label: VmRSS $(status_kb "$pid" VmRSS) kB, VmHWM $(status_kb "$pid" VmHWM) kB," \
       "threads $(ls /proc/"$pid"/task | wc -l)," \
       "wake-ups $(echo "$1 $v0" | awk '{printf "%.3f", ($1 - $2) / 60}')/s" \
       "(voluntary switches over 60 s: $(($1 - v0)), involuntary: $(($2 - n0)))"
  stop_station
done
unset WATCHDOG_USEC
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null

# Frame records (command byte 0) of the capture files; time-stamp records start with 0x09.
captured() {
  python3 -c "
import glob
n = 0
for f in glob.glob('$run/captures/*.kss'):
    for piece in open(f, 'rb').read().split(b'\xc0'):
        if len(piece) > 0 and piece[0] == 0: n += 1
print(n)"
}

# 2. Live.
before=$(sqlite3 "$run/orvante_archive.sqlite" "SELECT count(*) FROM receptions")
captured_before=$(captured)
count=$((2000 * seconds))
start_sim --rate 2000 --count "$count" --seed 7
web_port=$((20000 + $$ % 20000))
printf 'TCP_SERVER=127.0.0.1\r\nTCP_PORT=%s\r\nWEB=YES\r\nWEB_LISTEN=127.0.0.1:%s\r\n' \
  "$sim_port" "$web_port" > "$run/conf.ini"
echo "$(load)"
start_station
i=0
while [ $i -lt 20 ]; do
  curl -sN "http://127.0.0.1:$web_port/api/events" > /dev/null &
  pids="$pids $!"
  i=$((i + 1))
done
started=$(date +%s.%N)
wait "$sim_pid"
ended=$(date +%s.%N)
# The frames in the socket's buffers are read before the figures are taken.
received() {
  curl -s "http://127.0.0.1:$web_port/api/station" |
    sed -n 's/.*"frames":{"received":\([0-9]*\).*/\1/p'
}
last=-1
while [ "$(received)" != "$count" ] && [ "$(received)" != "$last" ]; do
  last=$(received)
  sleep 2
done
caught_up=$(date +%s.%N)
cpu=$(cpu_ms "$pid")
hwm=$(status_kb "$pid" VmHWM)
stop_station
after=$(sqlite3 "$run/orvante_archive.sqlite" "SELECT count(*) FROM receptions")
captured_after=$(captured)
echo "live: $count frames sent at 2000/s in $(echo "$started $ended" | awk '{printf "%.1f", $2 - $1}') s" \
     "with 20 event-stream clients; read all $(echo "$ended $caught_up" |
     awk '{printf "%.1f", $2 - $1}') s after the last was sent; archived $((after - before)),
     captured $((captured_after - captured_before));" \
     "CPU $cpu ms ($(echo "$cpu $count" | awk '{printf "%.1f", $1 * 1000 / $2}') us/frame)," \
     "VmHWM $hwm kB"
grep -E '^<7>|^<5>stopping' "$run/log.txt"
echo "$(load)"
