#!/usr/bin/env bash
# A private PulseAudio server for tests: a null sink at 48000 samples/s and a
# recording source that remaps the sink's monitor (Qt Multimedia lists no monitor
# sources), both made the defaults. Nothing touches the user's own sound server.
#
#   private_pulse.sh start DIR      start the server in DIR; prints its pid and the
#                                   PULSE_SERVER value; writes DIR/server.pid
#   private_pulse.sh stop DIR       stop the server whose pid DIR/server.pid holds
#   private_pulse.sh env DIR        print the environment a client needs
#   private_pulse.sh run DIR CMD..  start, run CMD with that environment, stop
#
# Clients find the server through PULSE_SERVER=unix:DIR/native; DIR must be a
# short path (a Unix socket path has at most 107 bytes).
set -euo pipefail

SINK=kal_null
SOURCE=kal_capture

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

client_env() {
  local dir=$1
  echo "PULSE_SERVER=unix:$dir/native"
  echo "PULSE_RUNTIME_PATH=$dir/runtime"
  echo "PULSE_COOKIE=$dir/cookie"
}

stop_server() {
  local dir=$1 pid
  [ -f "$dir/server.pid" ] || return 0
  pid=$(cat "$dir/server.pid")
  rm -f "$dir/server.pid"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

start_server() {
  local dir=$1 pid=""
  for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "private_pulse: $tool is not installed" >&2; return 3; }
  done
  mkdir -p "$dir/runtime" "$dir/state"
  chmod 700 "$dir" "$dir/runtime" "$dir/state"
  stop_server "$dir"
  rm -f "$dir/native"
  # shellcheck disable=SC2046
  export $(client_env "$dir")
  export PULSE_STATE_PATH=$dir/state HOME=$dir
  pulseaudio -D -n --exit-idle-time=-1 --system=no --realtime=no --high-priority=no \
    --disallow-exit=yes --use-pid-file=yes --log-target="file:$dir/server.log" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --load="module-null-sink sink_name=$SINK rate=48000 sink_properties=device.description=KalvoxNullSink" \
    --load="module-remap-source source_name=$SOURCE master=$SINK.monitor source_properties=device.description=KalvoxCapture" \
    || { echo "private_pulse: the server did not start (see $dir/server.log)" >&2; return 1; }
  for _ in $(seq 50); do
    pid=$(cat "$dir/runtime/pid" 2>/dev/null || true)
    [ -n "$pid" ] && [ -S "$dir/native" ] && break
    sleep 0.1
  done
  if ! [[ "$pid" =~ ^[0-9]+$ ]]; then
    echo "private_pulse: no pid from the server (see $dir/server.log)" >&2
    return 1
  fi
  echo "$pid" > "$dir/server.pid"
  if ! pactl set-default-sink "$SINK" || ! pactl set-default-source "$SOURCE"; then
    echo "private_pulse: could not set the default devices" >&2
    stop_server "$dir"
    return 1
  fi
  echo "pid=$pid"
  client_env "$dir" | head -n 1
}

[ $# -ge 2 ] || usage
cmd=$1 dir=$2
shift 2
case "$cmd" in
  start) start_server "$dir" ;;
  stop) stop_server "$dir" ;;
  env) client_env "$dir" ;;
  run)
    [ $# -ge 1 ] || usage
    start_server "$dir" >/dev/null
    trap 'stop_server "$dir"' EXIT
    # shellcheck disable=SC2046
    env $(client_env "$dir") "$@"
    ;;
  *) usage ;;
esac
