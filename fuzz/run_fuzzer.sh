#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS WORKDIR SECONDS
# Runs every input of the seed corpus CORPUS, then fuzzes for SECONDS seconds.
# New inputs go to WORKDIR/corpus (the seed corpus is never written), crash
# inputs to WORKDIR/, the whole log to WORKDIR/log. Prints one summary line;
# exits non-zero on any crash, leak, timeout or sanitizer report.
set -uo pipefail
fuzzer=$1 corpus=$2 work=$3 seconds=$4
name=$(basename "$fuzzer")
mkdir -p "$work/corpus"
# Leaks inside system libraries are not ours to fix; our own code gets none.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
"$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$corpus" >"$work/log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
if [ "$status" -ne 0 ]; then
  echo "$name: FAILED (exit $status) after ${runs:-?} executions; log: $work/log"
  grep -m 20 -E 'ERROR|SUMMARY|runtime error|Test unit written' "$work/log" || tail -20 "$work/log"
  exit 1
fi
echo "$name: ${runs:-?} executions in ${seconds} s, corpus $(ls "$work/corpus" | wc -l) new + $(ls "$corpus" | wc -l) seeds, no faults"
