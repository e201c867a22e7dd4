#!/usr/bin/env bash
# A private sound server for tests, reached through the PulseAudio protocol as
# Qt Multimedia reaches it: PulseAudio itself, or PipeWire with its PulseAudio
# layer (pipewire-pulse) as current desktops have it. A null sink at 48000
# samples/s and a recording source that remaps the sink's monitor (Qt
# Multimedia lists no monitor sources), both made the defaults. Nothing touches
# the user's own sound server.
#
#   private_pulse.sh start DIR [KIND]  start the server in DIR; KIND is pulseaudio
#                                   (the default) or pipewire; prints its pids and
#                                   the PULSE_SERVER value; writes DIR/server.pid
#   private_pulse.sh stop DIR       stop the processes whose pids DIR/server.pid holds
#   private_pulse.sh env DIR        print the environment a client needs
#   private_pulse.sh run DIR CMD..  start (KAL_SOUND_SERVER names the kind), run
#                                   CMD with that environment, stop
#
# Clients find the server through PULSE_SERVER; DIR must be a short path (a Unix
# socket path has at most 107 bytes).
set -euo pipefail

SINK=kal_null
SOURCE=kal_capture

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

client_env() {
  local dir=$1
  if [ "$(cat "$dir/kind" 2>/dev/null)" = pipewire ]; then
    echo "PULSE_SERVER=unix:$dir/xdg/pulse/native"
  else
    echo "PULSE_SERVER=unix:$dir/native"
  fi
  echo "PULSE_RUNTIME_PATH=$dir/runtime"
  echo "PULSE_COOKIE=$dir/cookie"
}

# Running and not a zombie (an exited child not yet reaped still answers kill -0).
alive() {
  local state
  state=$(sed -n 's/^[0-9]* (.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Stops the processes of DIR/server.pid (one pid a line), the last started first.
stop_server() {
  local dir=$1 pid pids
  [ -f "$dir/server.pid" ] || return 0
  pids=$(tac "$dir/server.pid")
  rm -f "$dir/server.pid"
  for pid in $pids; do
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      alive "$pid" || continue 2
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

# The devices the tests use, made the defaults.
add_devices() {
  local dir=$1
  # shellcheck disable=SC2046
  export $(client_env "$dir")
  pactl load-module module-null-sink sink_name=$SINK rate=48000 \
      sink_properties=device.description=KalvoxNullSink >/dev/null &&
    pactl load-module module-remap-source source_name=$SOURCE master=$SINK.monitor channels=1 \
      channel_map=mono source_properties=device.description=KalvoxCapture >/dev/null
}

# PipeWire with its session manager and PulseAudio layer, on a private session
# bus and runtime folder. Their pids go to DIR/server.pid as they start.
start_pipewire() {
  local dir=$1 tool
  for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl; do
    command -v "$tool" >/dev/null || { echo "private_pulse: $tool is not installed" >&2; return 3; }
  done
  mkdir -p "$dir/xdg" "$dir/runtime"
  chmod 700 "$dir" "$dir/xdg" "$dir/runtime"
  stop_server "$dir"
  echo pipewire > "$dir/kind"
  export XDG_RUNTIME_DIR=$dir/xdg HOME=$dir
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  : > "$dir/server.pid"
  dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile \
    </dev/null >"$dir/dbus.log" 2>&1 &
  echo $! >> "$dir/server.pid"
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.02; done
  for tool in pipewire wireplumber pipewire-pulse; do
    "$tool" </dev/null >"$dir/$tool.log" 2>&1 &
    echo $! >> "$dir/server.pid"
  done
  for _ in $(seq 250); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.02; done
  if [ ! -S "$XDG_RUNTIME_DIR/pulse/native" ] || ! add_devices "$dir"; then
    echo "private_pulse: PipeWire did not come up (see $dir/*.log)" >&2
    stop_server "$dir"
    return 1
  fi
}

start_server() {
  local dir=$1 kind=${2:-pulseaudio} pid=""
  case "$kind" in
    pulseaudio) ;;
    pipewire) start_pipewire "$dir" || return
              # The session manager takes the defaults a moment after it starts.
              local tries
              for tries in $(seq 100); do
                pactl set-default-sink "$SINK" 2>/dev/null && pactl set-default-source "$SOURCE" 2>/dev/null &&
                  [ "$(pactl get-default-source)" = "$SOURCE" ] && break
                sleep 0.05
              done
              if [ "$(pactl get-default-source)" != "$SOURCE" ]; then
                echo "private_pulse: could not set the default devices" >&2
                stop_server "$dir"
                return 1
              fi
              echo "pid=$(paste -sd, "$dir/server.pid")"
              client_env "$dir" | sed -n 1p
              return 0 ;;
    *) echo "private_pulse: unknown sound server '$kind' (pulseaudio or pipewire)" >&2; return 2 ;;
  esac
  for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || { echo "private_pulse: $tool is not installed" >&2; return 3; }
  done
  mkdir -p "$dir/runtime" "$dir/state"
  chmod 700 "$dir" "$dir/runtime" "$dir/state"
  stop_server "$dir"
  echo pulseaudio > "$dir/kind"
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
  client_env "$dir" | sed -n 1p  # reads all: head would end the writer early
}

[ $# -ge 2 ] || usage
cmd=$1 dir=$2
shift 2
case "$cmd" in
  start) start_server "$dir" "$@" ;;
  stop) stop_server "$dir" ;;
  env) client_env "$dir" ;;
  run)
    [ $# -ge 1 ] || usage
    start_server "$dir" "${KAL_SOUND_SERVER:-pulseaudio}" >/dev/null
    trap 'stop_server "$dir"' EXIT
    # shellcheck disable=SC2046
    env $(client_env "$dir") "$@"
    ;;
  *) usage ;;
esac
