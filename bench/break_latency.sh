#!/usr/bin/env bash
# Measures the delay from a break's due time to its break window being mapped on screen, over
# several breaks, in a private headless desktop (tests/e2e/lib/session.sh). Two situations:
#   warm  the main window is open, so the window server already runs when the break comes due
#   cold  started minimized: the window server is started for the break
# Each break is a fresh start of calmora with a prepared store whose one break comes due a few
# seconds later. Prints every sample, then the median and the maximum per situation.
#
# Use: bench/break_latency.sh [--runs N] [--results FILE]   (default 5 per situation)
# --results appends one "break_warm_ms N" or "break_cold_ms N" line per break to FILE.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

runs=5
results_file=
while (($# > 0)); do
  case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "break_latency.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
[[ -x $E2E_BUILD/calmora ]] || { echo "break_latency.sh: $E2E_BUILD/calmora is not built (make build)" >&2; exit 1; }
e2e_begin --runs "$runs" ${results_file:+--results "$results_file"}
e2e_start_desktop

store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
due_in=6

# Prints the delay in ms from the stored due time to the first mapped "Break Time" window.
measure_once() {
  local settings=$1 due
  python3 "$E2E_ROOT/tests/e2e/lib/prepare_store.py" "$store" "$due_in" "$settings"
  due=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"])' "$store")
  e2e_start_calmora
  local mapped=""
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --name '^Break Time$' >/dev/null 2>&1; then
      mapped=$(date +%s%3N)
      break
    fi
    sleep 0.01
  done
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 10
  [[ -n $mapped ]] && echo $((mapped - due)) || echo "none"
}

summarize() {
  python3 -c '
import statistics, sys
samples = [int(s) for s in sys.argv[2:] if s != "none"]
if not samples:
    print(f"{sys.argv[1]:>5}: no break window appeared"); sys.exit()
print(f"{sys.argv[1]:>5}: median {statistics.median(samples):.0f} ms, max {max(samples)} ms over {len(samples)} breaks")
' "$@"
}

declare -A samples
for situation in warm cold; do
  settings='{"displayTarget": "primary", "startMinimized": false}'
  [[ $situation == cold ]] && settings='{"displayTarget": "primary", "startMinimized": true}'
  for ((run = 1; run <= runs; run++)); do
    delay=$(measure_once "$settings")
    echo "$situation run $run: $delay ms"
    [[ -z $results_file || $delay == none ]] || echo "break_${situation}_ms $delay" >>"$results_file"
    samples[$situation]+=" $delay"
  done
done
echo
for situation in warm cold; do
  # shellcheck disable=SC2086
  summarize "$situation" ${samples[$situation]}
done
