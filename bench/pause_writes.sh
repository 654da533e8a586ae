#!/usr/bin/env bash
# Counts what a paused Calmora writes to disk: the renames that replace its store file and the
# fsync calls that flush it, over a stretch of a pause, and what that comes to over a twelve-hour
# pause ("Pause for today"). The pause is asked for by the stand-in for the window server that
# bench/kill_store.sh uses (tests/e2e/lib/pausing_window_server.py); the calls are counted with
# strace over the whole process tree.
#
# Use: bench/pause_writes.sh [--seconds N] [--results FILE]   (default 90 seconds)
# --results appends "pause_renames_per_12h N" and "pause_fsyncs_per_12h N" to FILE.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

seconds=90
results_file=
while (($# > 0)); do
  case $1 in
    --seconds) seconds=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "pause_writes.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "pause_writes.sh: '$seconds' is not a whole number of seconds" >&2; exit 2; }
command -v strace >/dev/null || { echo "pause_writes.sh: strace is missing (scripts/ensure-deps.sh)" >&2; exit 1; }

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
[[ -x $E2E_BUILD/calmora ]] || { echo "pause_writes.sh: $E2E_BUILD/calmora is not built (make build)" >&2; exit 1; }
e2e_begin --seconds "$seconds" ${results_file:+--results "$results_file"}
e2e_start_desktop

# shellcheck source=paused_copy.sh
source "$bench_dir/paused_copy.sh"

marker=$E2E_TMP/paused
trace=$E2E_TMP/trace
CALMORA_PAUSED_MARKER=$marker strace -f -ttt -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$trace" \
  "$bin/calmora" >>"$E2E_TMP/calmora.log" 2>&1 &
pid=$!
e2e_track "$pid"
paused() { [[ -e $marker ]]; }
e2e_wait_until 30 paused || { echo "pause_writes.sh: no pause within 30 s"; exit 1; }
from=$(date +%s.%N)
sleep "$seconds"
to=$(date +%s.%N)
kill -TERM "$pid"
e2e_wait_exit "$pid" 10

# Lines look like "PID 1700000000.123456 fsync(5) = 0"; only calls made within the stretch count.
read -r renames fsyncs < <(awk -v from="$from" -v to="$to" '
  $2 >= from && $2 <= to && $3 ~ /^rename/ { r++ }
  $2 >= from && $2 <= to && $3 ~ /^f(data)?sync\(/ { f++ }
  END { print r + 0, f + 0 }' "$trace")
per_12h() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.0f", n * 43200 / s }'; }
echo "over ${seconds} s of a pause: $renames store file replacements, $fsyncs fsync calls"
echo "over a 12-hour pause: $(per_12h "$renames") replacements, $(per_12h "$fsyncs") fsync calls"
if [[ -n $results_file ]]; then
  echo "pause_renames_per_12h $(per_12h "$renames")" >>"$results_file"
  echo "pause_fsyncs_per_12h $(per_12h "$fsyncs")" >>"$results_file"
fi
