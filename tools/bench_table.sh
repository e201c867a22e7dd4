#!/usr/bin/env bash
# The speed table: the Google Benchmark programs in BUILD/bench, then whole
# programs doing the same work, in one table.
#
#   tools/bench_table.sh [BUILD]     (BUILD defaults to build/; ./kal bench runs it)
#
# Columns: the item; its CPU time (user + system, so that other work on a
# shared machine counts less); how many times real time that is; and, for a
# whole program, its real-time factor over that of the kernel benchmark doing
# its central work (1.00: nothing but the kernel costs; below: start-up, files,
# pictures and the rest), and for the exact transform its time over that of
# FFTW's plan. Live programs are measured as the share of one core
# they take over KAL_BENCH_LIVE_SECONDS (20) seconds of sending and receiving
# through a private sound server, without a display (offscreen).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build}")
LIVE_SECONDS=${KAL_BENCH_LIVE_SECONDS:-20}
BENCHES=(modulator_bench receiver_chain_bench whole_receiver_bench waterfall_bench channel_simulator_bench
  receiver_fft256_bench viewer_decode_bench rate_converter_bench)

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target "${BENCHES[@]}" kalvox kalvue kalcast -j"$(nproc)" >/dev/null

WORK=$(mktemp -d /tmp/kal-bench-XXXXXX)  # short: the sound server's socket lives here
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -f "$WORK/pa/server.pid" ]; then "$ROOT/platform/testing/private_pulse.sh" stop "$WORK/pa" || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

ROWS=()
row() { ROWS+=("$(printf '%-44s %12s %12s %10s' "$1" "$2" "$3" "$4")"); }
section() { ROWS+=("" "$1"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
declare -A RT  # real-time factors of kernel benchmarks by program/name

# --- Kernel benchmarks: the median of three runs of each.
run_bench() {
  local program=$1
  "$BUILD/bench/$program" --benchmark_format=csv --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, -v prog="$program" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
    {
      name = $col["name"]; gsub(/"/, "", name)
      if (name !~ /_median$/) next
      sub(/_median$/, "", name)
      rt = "-"
      if ("realtime_factor" in col && $col["realtime_factor"] != "") rt = $col["realtime_factor"]
      else if ("realtime_x" in col && $col["realtime_x"] != "") rt = $col["realtime_x"]
      else if ("core_percent" in col && $col["core_percent"] != "") rt = 100 / $col["core_percent"]
      # The exact transform against the FFTW plan goes in the last column.
      ratio = ("ratio_to_fftw" in col && $col["ratio_to_fftw"] != "") ? sprintf("%.2f", $col["ratio_to_fftw"]) : ""
      printf "%s/%s %s %s %s %s\n", prog, name, $col["cpu_time"], $col["time_unit"], rt, ratio
    }'
}
section "Kernel benchmarks (Google Benchmark, median of 3; time per iteration)"
for program in "${BENCHES[@]}"; do
  while read -r name cpu unit rt ratio; do
    RT[$name]=$rt
    [ "$rt" = "-" ] || rt=$(printf '%.0fx' "$rt")
    row "$name" "$(printf '%.3g %s' "$cpu" "$unit")" "$rt" "$ratio"
  done < <(run_bench "$program")
done

# --- Whole programs. CPU seconds of a command (the best of three runs).
cpu_seconds() {
  local best="" t
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}
KALVOX=$BUILD/bin/kalvox
mkdir -p "$WORK/pictures"
names=(landscape portrait bars shapes)
for name in "${names[@]}"; do "$KALVOX" testpicture "$name" "$WORK/$name.png"; done
"$KALVOX" testcard "$WORK/card.png"
names+=(card)
for i in $(seq 0 99); do cp "$WORK/${names[$((i % 5))]}.png" "$(printf '%s/pictures/p%03d.png' "$WORK" "$i")"; done

section "Whole programs (CPU time, best of 3; signal length in brackets)"
process_row() {  # name, CPU seconds, signal seconds, kernel benchmark (or "")
  local rt kernel=""
  rt=$(awk -v s="$3" -v c="$2" 'BEGIN { printf "%.0f", s / c }')
  [ -z "$4" ] || kernel=$(ratio "$rt" "${RT[$4]}")
  row "$1" "$(printf '%.3f s' "$2")" "${rt}x" "$kernel"
}
startup=$(cpu_seconds "$KALVOX" --version)
row "kalvox --version (start-up only)" "$(printf '%.3f s' "$startup")" "" ""
PERIODS=100
SIGNAL=$(awk -v n=$PERIODS 'BEGIN { print n * 1.28 }')
t=$(cpu_seconds "$KALVOX" encode "$WORK"/pictures/*.png -o "$WORK/encoded.wav")
process_row "kalvox encode, 100 pictures (${SIGNAL} s)" "$t" "$SIGNAL" modulator_bench/Modulate

# The same received signal at both rates: 100 pictures sent 5 times over a
# channel at 20 dB; the long signal keeps start-up a small part.
REPEAT=5
LONG=$(awk -v n=$PERIODS -v r=$REPEAT 'BEGIN { print n * r * 1.28 }')
for rate in 48000 9600; do
  "$KALVOX" encode "$WORK"/pictures/*.png -o "$WORK/sent$rate.wav" --rate $rate --repeat $REPEAT >/dev/null
  "$KALVOX" channel "$WORK/sent$rate.wav" "$WORK/air$rate.wav" --snr 20 --shift 0 >/dev/null
  rm "$WORK/sent$rate.wav"
  t=$(cpu_seconds "$KALVOX" decode "$WORK/air$rate.wav")
  process_row "kalvox decode, $rate samples/s (${LONG} s)" "$t" "$LONG" receiver_chain_bench/ProcessedBuffer/0
done
# About an hour at 48000 samples/s (the 100 pictures sent 28 times), where
# start-up weighs least.
HOUR_REPEAT=28
HOUR=$(awk -v n=$PERIODS -v r=$HOUR_REPEAT 'BEGIN { print n * r * 1.28 }')
"$KALVOX" encode "$WORK"/pictures/*.png -o "$WORK/sent-hour.wav" --repeat $HOUR_REPEAT >/dev/null
"$KALVOX" channel "$WORK/sent-hour.wav" "$WORK/air-hour.wav" --snr 20 --shift 0 >/dev/null
rm "$WORK/sent-hour.wav"
t=$(cpu_seconds "$KALVOX" decode "$WORK/air-hour.wav")
process_row "kalvox decode, 48000 samples/s (${HOUR} s)" "$t" "$HOUR" receiver_chain_bench/ProcessedBuffer/0
rm "$WORK/air-hour.wav"

# --- Live: kalcast plays a 640 x 480 video at 25 frames/s into the private
# sound server, kalvue receives from it; CPU ticks of each over the window.
live_row() {  # name, pid, ticks before, ticks after, seconds, kernel share of a core in percent
  local percent
  percent=$(awk -v a="$3" -v b="$4" -v s="$5" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }')
  row "$1" "$(printf '%s%% core' "$percent")" "$(awk -v p="$percent" 'BEGIN { if (p > 0) printf "%.0fx", 100 / p; else print "-" }')" \
    "$(ratio "$6" "$percent")"
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
if command -v ffmpeg >/dev/null && command -v pulseaudio >/dev/null; then
  ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=640x480:rate=25" -t 60 -pix_fmt yuv420p "$WORK/video.mp4"
  "$ROOT/platform/testing/private_pulse.sh" start "$WORK/pa" pulseaudio >/dev/null
  while read -r var; do export "${var?}"; done < <("$ROOT/platform/testing/private_pulse.sh" env "$WORK/pa")
  echo '"Kalvox bench 0123456789 ",' >"$WORK/TESTPATT.INI"
  (cd "$WORK" && QT_QPA_PLATFORM=offscreen exec "$BUILD/bin/kalcast" --video "$WORK/video.mp4" --play --crawl) \
    >"$WORK/kalcast.log" 2>&1 &
  PIDS+=($!)
  (cd "$WORK" && QT_QPA_PLATFORM=offscreen exec "$BUILD/bin/kalvue") >"$WORK/kalvue.log" 2>&1 &
  PIDS+=($!)
  sleep 5  # start-up and the first pictures
  for log in kalcast kalvue; do
    pid=${PIDS[0]}
    [ $log = kalcast ] || pid=${PIDS[1]}
    if [ ! -r "/proc/$pid/stat" ]; then
      echo "bench: $log ended early:" >&2
      tail -n 20 "$WORK/$log.log" >&2
      exit 1
    fi
  done
  cast0=$(ticks "${PIDS[0]}") vue0=$(ticks "${PIDS[1]}")
  sleep "$LIVE_SECONDS"
  cast1=$(ticks "${PIDS[0]}") vue1=$(ticks "${PIDS[1]}")
  section "Live programs (offscreen, private sound server; share of one core over $LIVE_SECONDS s)"
  # Their kernels at real pace: kalcast the modulator; kalvue the receiver
  # chain and the waterfall.
  chain_share=$(awk -v r="${RT[receiver_chain_bench/ProcessedBuffer/0]}" -v w="${RT[waterfall_bench/BM_WaterfallSecond/400]}" \
    'BEGIN { printf "%.3f", 100 / r + 100 / w }')
  live_row "kalvue receiving live" "${PIDS[1]}" "$vue0" "$vue1" "$LIVE_SECONDS" "$chain_share"
  live_row "kalcast playing 640x480 25 fps video" "${PIDS[0]}" "$cast0" "$cast1" "$LIVE_SECONDS" \
    "$(awk -v r="${RT[modulator_bench/Modulate]}" 'BEGIN { printf "%.3f", 100 / r }')"
else
  section "Live programs: skipped (needs ffmpeg and pulseaudio; ./kal setup)"
fi

echo "Kalvox speed table: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%-44s %12s %12s %10s\n' "item" "CPU time" "x real time" "/ kernel"
printf '%s\n' "${ROWS[@]}"
