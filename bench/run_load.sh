#!/usr/bin/env bash
# Load benchmark of the headless server. Builds nothing: run scripts/build first.
#
#   bench/run_load.sh [options] [SCENARIO...]
#
# Each scenario starts a fresh `Server --headless` on a free loopback port,
# pinned to one core, drives it with talvora-loadgen pinned to another, stops
# the server, and adds a row to the table printed at the end.
#
# Options:
#   --quick         5 s of load instead of 15 (the figures are noisier)
#   --repeat N      run every scenario N times (the table adds medians)
#   --duration S    seconds of load per scenario
#   --gaps "A B C"  plain-mode gaps in microseconds for the gap-* scenarios
#                   (the server reads TALVORA_PLAIN_GAP_US; default "1000 2000 3000")
#   --keep          keep the logs (their folder is printed)
#   --list          list the scenarios
# Environment: SERVER_CPU (default 0), GEN_CPU (default 1), TALVORA_BUILD_DIR,
# TALVORA_LOAD_SERVER (another program taking the server's options; for
# checking the generator with bench/loadgen/mini_relay.py).
#
# Scenarios (default: all but the gap sweep; "all" adds it):
#   framed-200 framed-500 framed-1000 framed-2000    20 lines/s in total, framed
#   plain-200 plain-500 plain-1000 plain-2000        20 lines/s in total, plain
#   storm-500 storm-1000                             join storm, framed
#   burst-framed-100 burst-plain-100                 100 clients, 400 lines/s
#   gap                                              plain gap sweep: 100 clients at
#                                                    400 lines/s and 1000 clients at
#                                                    20 lines/s, for every gap
set -euo pipefail
cd "$(dirname "$0")/.."

BIN="${TALVORA_BUILD_DIR:-build}/bin"
SERVER="${TALVORA_LOAD_SERVER:-$BIN/Server}"
GEN="$BIN/talvora-loadgen"
SERVER_CPU="${SERVER_CPU:-0}"
GEN_CPU="${GEN_CPU:-1}"
SERVER_NAME="Bench"
MOTD="bench motd"
DURATION=15
GAPS="1000 2000 3000"
KEEP=0
REPEAT=1
SCENARIOS=()

DEFAULT_SCENARIOS=(framed-200 framed-500 framed-1000 framed-2000
                   plain-200 plain-500 plain-1000 plain-2000
                   storm-500 storm-1000 burst-framed-100 burst-plain-100)

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) DURATION=5 ;;
    --repeat) REPEAT="$2"; shift ;;
    --duration) DURATION="$2"; shift ;;
    --gaps) GAPS="$2"; shift ;;
    --keep) KEEP=1 ;;
    --list) printf '%s\n' "${DEFAULT_SCENARIOS[@]}" gap all; exit 0 ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    all) SCENARIOS+=("${DEFAULT_SCENARIOS[@]}" gap) ;;
    -*) echo "run_load.sh: unknown option $1" >&2; exit 2 ;;
    *) SCENARIOS+=("$1") ;;
  esac
  shift
done
[ ${#SCENARIOS[@]} -gt 0 ] || SCENARIOS=("${DEFAULT_SCENARIOS[@]}")

for program in "$SERVER" "$GEN"; do
  if [ ! -x "$program" ]; then
    echo "run_load.sh: $program is missing; build first (scripts/build)" >&2
    exit 1
  fi
done
for tool in taskset python3; do
  command -v "$tool" >/dev/null || { echo "run_load.sh: $tool is needed" >&2; exit 1; }
done

# Every connection is a descriptor in both processes.
hard=$(ulimit -Hn)
want=8192
if [ "$hard" != unlimited ] && [ "$hard" -lt "$want" ]; then want="$hard"; fi
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt "$want" ]; then ulimit -n "$want"; fi

LOGS=$(mktemp -d /tmp/talvora-load.XXXXXX)
RESULTS="$LOGS/results"
: >"$RESULTS"
SERVER_PID=""

cleanup() {
  stop_server
  if [ "$KEEP" = 1 ]; then echo "logs kept in $LOGS"; else rm -rf "$LOGS"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# start_server LOG [GAP_US]: starts the server and waits for its listening line.
start_server() {
  local log="$1" gap="${2:-}" port
  port=$(free_port)
  if [ -n "$gap" ]; then
    TALVORA_PLAIN_GAP_US="$gap" taskset -c "$SERVER_CPU" \
      "$SERVER" --headless --name "$SERVER_NAME" --motd "$MOTD" --port "$port" >"$log" 2>&1 &
  else
    taskset -c "$SERVER_CPU" \
      "$SERVER" --headless --name "$SERVER_NAME" --motd "$MOTD" --port "$port" >"$log" 2>&1 &
  fi
  SERVER_PID=$!
  SERVER_PORT="$port"
  for _ in $(seq 100); do
    if grep -q "$port" "$log" 2>/dev/null; then return 0; fi
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "run_load.sh: the server did not report listening on $port:" >&2
  cat "$log" >&2
  stop_server
  return 1
}

stop_server() {
  [ -n "$SERVER_PID" ] || return 0
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$SERVER_PID" 2>/dev/null; then
      echo "run_load.sh: the server did not stop within 10 s of SIGTERM; killing it" >&2
      kill -KILL "$SERVER_PID" 2>/dev/null || true
    fi
  fi
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

# run NAME [--gap US] GENERATOR-ARGS...: one scenario on a fresh server.
run() {
  local name="$1"; shift
  local gap=""
  if [ "${1:-}" = "--gap" ]; then gap="$2"; shift 2; fi
  local log="$LOGS/$name.server.log" out="$LOGS/$name.out"
  echo
  echo "### $name${gap:+ (TALVORA_PLAIN_GAP_US=$gap)}"
  start_server "$log" "$gap" || { echo "RESULT label=$name kind=failed" >>"$RESULTS"; return 0; }
  local cmd=(taskset -c "$GEN_CPU" "$GEN" --port "$SERVER_PORT" --server-pid "$SERVER_PID"
             --server-name "$SERVER_NAME" --motd "$MOTD" --label "$name" "$@")
  echo "server: ${gap:+TALVORA_PLAIN_GAP_US=$gap }taskset -c $SERVER_CPU $SERVER --headless --name $SERVER_NAME --motd '$MOTD' --port $SERVER_PORT"
  echo "generator: $(printf '%q ' "${cmd[@]}")"
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  local status=0
  timeout 600 "${cmd[@]}" >"$out" 2>&1 || status=$?
  cat "$out"
  if grep -q '^RESULT ' "$out"; then
    grep '^RESULT ' "$out" | sed "s/\$/ status=$status gap=${gap:--}/" >>"$RESULTS"
  else
    echo "RESULT label=$name kind=failed status=$status" >>"$RESULTS"
  fi
  stop_server
  # Let the sockets of the last run leave TIME_WAIT pressure and the cores cool.
  sleep 1
}

load() { # load NAME MODE CLIENTS RATE [--gap US]
  local name="$1" mode="$2" clients="$3" rate="$4"; shift 4
  local extra=()
  if [ "${1:-}" = "--gap" ]; then extra=(--gap "$2"); fi
  # Plain joins of a big room take long: every message waits for its gap.
  run "$name" "${extra[@]}" --mode "$mode" --clients "$clients" --rate "$rate" --duration "$DURATION" --join-timeout 240
}

for round in $(seq "$REPEAT"); do
for scenario in "${SCENARIOS[@]}"; do
  [ "$REPEAT" = 1 ] || echo "## round $round of $REPEAT"
  case "$scenario" in
    framed-200|framed-500|framed-1000|framed-2000|plain-200|plain-500|plain-1000|plain-2000)
      load "$scenario" "${scenario%-*}" "${scenario#*-}" 20 ;;
    storm-500|storm-1000)
      run "$scenario" --storm --mode framed --clients "${scenario#storm-}" --join-timeout 60 ;;
    burst-framed-100) load "$scenario" framed 100 400 ;;
    burst-plain-100) load "$scenario" plain 100 400 ;;
    gap)
      for gap in $GAPS; do
        load "gap$gap-plain-100x400" plain 100 400 --gap "$gap"
        load "gap$gap-plain-1000" plain 1000 20 --gap "$gap"
      done ;;
    *) echo "run_load.sh: unknown scenario $scenario (see --list)" >&2 ;;
  esac
done
done

# The tables, with the goals.
echo
echo "## Figures ($DURATION s of load per run; server on CPU $SERVER_CPU, generator on CPU $GEN_CPU)"
echo
python3 bench/load_table.py "$RESULTS"
