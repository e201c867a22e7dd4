#!/usr/bin/env bash
# Regenerates the README's picture of the receiving station: kalvue on a
# private X server (Xvfb) receiving test pictures through the simulated radio
# channel (+45 Hz, 15 dB SNR) with the whole picture beside the two-picture
# area, captured with ImageMagick's import when the gallery has filled.
#
#   tools/station_screenshot.sh [BUILD-DIR] [OUT.png]
#
# Defaults: build/ and docs/kalvue-station.png. Needs Xvfb, xwininfo and
# import (xvfb, x11-utils, imagemagick); kalvue and kalvox must be built.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
OUT=${2:-$ROOT/docs/kalvue-station.png}
BIN=$BUILD/bin
TITLE="Multi-carrier Colour/Monochrome TV receiver (Kalvox)"

for tool in Xvfb xwininfo import; do
  command -v "$tool" >/dev/null || { echo "station_screenshot: $tool is missing" >&2; exit 2; }
done
for program in kalvue kalvox; do
  [ -x "$BIN/$program" ] || { echo "station_screenshot: build $BIN/$program first" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/kal-shot-XXXXXX)
xvfb_pid=""
kalvue_pid=""
cleanup() {
  if [ -n "$kalvue_pid" ]; then kill "$kalvue_pid" 2>/dev/null || true; wait "$kalvue_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Twelve pictures through the channel.
pictures=()
for name in landscape portrait bars shapes; do
  "$BIN/kalvox" testpicture "$name" "$WORK/$name.png"
  pictures+=("$WORK/$name.png")
done
"$BIN/kalvox" encode "${pictures[@]}" --repeat 3 -o "$WORK/sent.wav" >/dev/null
"$BIN/kalvox" channel "$WORK/sent.wav" "$WORK/received.wav" --snr 15 --shift 45 --seed 1 >/dev/null

# kalvue remembers its layout: the whole picture beside, at 2x.
mkdir -p "$WORK/config/Kalvox" "$WORK/Pictures"
printf '[view]\nlayout=beside\nzoom=2x\n' >"$WORK/config/Kalvox/kalvue.conf"
printf 'XDG_PICTURES_DIR="%s/Pictures"\n' "$WORK" >"$WORK/config/user-dirs.dirs"

# A display number nobody uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

# The file plays in at the sound card's pace, so the waterfall scrolls as live.
XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=xcb "$BIN/kalvue" --input "$WORK/received.wav" \
  >"$WORK/kalvue.log" 2>&1 &
kalvue_pid=$!
sleep 13.5

id=$(xwininfo -name "$TITLE" | awk '/Window id:/ {print $4}')
[ -n "$id" ] || { echo "station_screenshot: kalvue's window did not appear" >&2; cat "$WORK/kalvue.log" >&2; exit 1; }
mkdir -p "$(dirname "$OUT")"
import -window "$id" "$WORK/shot.png"
mv "$WORK/shot.png" "$OUT"
echo "station_screenshot: $OUT"
