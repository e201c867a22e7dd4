#!/usr/bin/env bash
# kalvue starts on the input device it remembers from the last run, and on the
# default input when that device is gone. A private sound server with two
# recording sources; kalvue's stored settings name the one that is not the
# default; the server shows which source kalvue records from.
#   remembered_input_test.sh KALVUE PRIVATE_PULSE_SH
set -euo pipefail
KALVUE=$1 PULSE=$2

DIR=$(mktemp -d /tmp/kalrem.XXXXXX)
cleanup() { bash "$PULSE" stop "$DIR" || true; rm -rf "$DIR"; }
trap cleanup EXIT

bash "$PULSE" start "$DIR" "${KAL_SOUND_SERVER:-pulseaudio}" >/dev/null
# shellcheck disable=SC2046
export $(bash "$PULSE" env "$DIR")
pactl load-module module-remap-source source_name=kal_other master=kal_null.monitor channels=1 \
  channel_map=mono source_properties=device.description=KalvoxOther >/dev/null

# The source kalvue records from, as the server names it.
recording_source() {
  local index
  for _ in $(seq 60); do
    # The remap sources record their master themselves, without a client.
    index=$(pactl list short source-outputs | awk '$3 != "-" { print $2; exit }')
    if [ -n "$index" ]; then
      pactl list short sources | awk -v i="$index" '$1 == i { print $2 }'
      return
    fi
    sleep 0.1
  done
  echo "(none)"
}

# Runs kalvue with the stored device ID and prints the source it takes.
source_for_stored() {
  local config=$DIR/config-$1
  mkdir -p "$config/Kalvox"
  printf '[input]\ndevice=%s\n' "$1" > "$config/Kalvox/kalvue.conf"
  XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen "$KALVUE" --seconds 8 >"$DIR/kalvue.log" 2>&1 &
  local pid=$!
  recording_source
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

fail=0
check() {
  local stored=$1 want=$2 got
  got=$(source_for_stored "$stored")
  if [ "$got" = "$want" ]; then
    echo "ok: stored '$stored' records from $got"
  else
    echo "FAIL: stored '$stored' records from '$got', expected $want" >&2
    sed 's/^/  kalvue: /' "$DIR/kalvue.log" >&2
    fail=1
  fi
}

check kal_other kal_other
check kal_gone kal_capture
exit $fail
