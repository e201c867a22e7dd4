#!/usr/bin/env bash
# Regenerates the README's pictures of the kalcast, kalshow and kalkey windows:
# each program runs on a private X server (Xvfb) and its window is captured with
# ImageMagick's import.
#   tools/readme_screenshots.sh [BIN_DIR] [OUT_DIR]   (build/bin, docs/screenshots)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$(cd "${1:-$ROOT/build/bin}" && pwd)"
OUT="${2:-$ROOT/docs/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
for tool in Xvfb import xwininfo; do
  command -v "$tool" >/dev/null || { echo "readme_screenshots: $tool is not installed (./kal setup)" >&2; exit 2; }
done

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The X server picks a free display and writes its number to the pipe.
exec {DISPLAYFD}<> <(:)
Xvfb -displayfd "$DISPLAYFD" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
read -r -t 10 -u "$DISPLAYFD" number || { echo "readme_screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$WORK/runtime"

# Waits for the window titled $1, then writes it to $2.
capture() {
  local title="$1" file="$2" id=""
  for _ in $(seq 100); do
    id="$(xwininfo -root -tree | awk -v t="\"$title\"" 'index($0, t) { print $1; exit }')"
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "readme_screenshots: no window \"$title\"" >&2; exit 1; }
  sleep "${3:-1.5}"  # let it draw (and kalshow tick)
  import -window "$id" "$file"
  echo "readme_screenshots: $file"
}

cd "$WORK"
"$BIN/kalvox" testcard card.png >/dev/null
printf 'Kalvox test card\r\n' > TESTPATT.INI
"$BIN/kalvox" encode card.png -o signal.wav --rate 9600 --repeat 5 >/dev/null
"$BIN/kalvox" decode signal.wav --balance 0 --movie received.49 >/dev/null 2>&1

"$BIN/kalcast" --video card.png --fit --crawl --no-sound >/dev/null 2>&1 &
PIDS+=($!)
capture "card.png" "$OUT/kalcast.png" 3

"$BIN/kalshow" received.49 >/dev/null 2>&1 &
PIDS+=($!)
capture "MovieViewer (Clipboard Version)" "$OUT/kalshow.png" 2

"$BIN/kalkey" >/dev/null 2>&1 &
PIDS+=($!)
capture "PTT toggle" "$OUT/kalkey.png" 1
