#!/usr/bin/env bash
# Kills Calmora with SIGKILL at random moments while it writes its store, many times over, and
# checks after each kill that the store file still parses as a JSON object, still holds every key
# it held before, and that the next start runs.
#
# Calmora runs paused, so it writes its store every second. It is a copy of build/calmora beside
# a stand-in for its window server (tests/e2e/lib/pausing_window_server.py) that asks for the
# pause the way the main window's "Pause All" does. Every fourth kill falls inside the start
# itself (within its first 300 ms); the others at a random moment up to two seconds after the
# pause took hold. The run ends with one more start, after which no temporary file of an
# interrupted save may be left and no store file may have been set aside as unreadable.
#
# Use: bench/kill_store.sh [--rounds N]   (default 200; a full run takes a few minutes)
# Exit status 1 when any check failed. This one is a test that takes too long for tests/e2e.
set -uo pipefail

rounds=200
while (($# > 0)); do
  case $1 in
    --rounds) rounds=${2:?}; shift 2 ;;
    *) echo "kill_store.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
[[ -x $E2E_BUILD/calmora ]] || { echo "kill_store.sh: $E2E_BUILD/calmora is not built (make build)" >&2; exit 1; }
e2e_begin --rounds "$rounds"
e2e_start_desktop

# shellcheck source=paused_copy.sh
source "$bench_dir/paused_copy.sh"

# The store's top-level keys, one a line, or the failure.
store_keys() {
  python3 - "$store" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
if not isinstance(data, dict):
    sys.exit("the store is not a JSON object")
print("\n".join(sorted(data)))
PY
}

marker=$E2E_TMP/paused
failures=0
fail() { echo "round $round: $*"; failures=$((failures + 1)); }

# Starts the copy; sets pid. $1: wait for the pause to take hold (yes/no).
start_paused() {
  rm -f "$marker"
  CALMORA_PAUSED_MARKER=$marker "$bin/calmora" >>"$E2E_TMP/calmora.log" 2>&1 &
  pid=$!
  e2e_track "$pid"
  [[ $1 == yes ]] || return 0
  local paused_file=$marker
  paused() { [[ -e $paused_file ]]; }
  e2e_wait_until 15 paused
}

# Kills the core; the stand-in it started ends when its connection does.
kill_now() {
  # The shell's note of the killed job goes with the braces' standard error.
  { kill -9 "$pid"; wait "$pid"; } 2>/dev/null
}

before=$(store_keys) || { echo "the prepared store does not read"; exit 1; }
started=$(date +%s)
for ((round = 1; round <= rounds; round++)); do
  if ((round % 4 == 0)); then
    start_paused no
    sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  else
    start_paused yes || fail "the start did not run (no pause within 15 s)"
    sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
  fi
  kill_now
  if ! after=$(store_keys 2>&1); then
    fail "the store file does not read: $after"
    cp "$store" "$E2E_TMP/broken-store-$round" 2>/dev/null
    continue
  fi
  missing=$(comm -23 <(echo "$before") <(echo "$after"))
  [[ -z $missing ]] || fail "keys lost: $missing"
  before=$after
  ((round % 20 == 0)) && echo "# $round kills"
done

# One last start: it runs, and clears what interrupted saves left behind.
start_paused yes || fail "the start after the last kill did not run"
kill -TERM "$pid"; e2e_wait_exit "$pid" 10
round=final
[[ $E2E_EXIT_CODE == 0 ]] || fail "the last start ended with $E2E_EXIT_CODE"
leftovers=$(ls -A "$(dirname "$store")" | grep -E '\.tmp-|\.corrupt-')
[[ -z $leftovers ]] || fail "left in the data folder: $leftovers"

echo "$rounds kills in $(($(date +%s) - started)) s, $failures failed checks"
((failures == 0)) && echo "ok - the store survived every kill" || { echo "not ok - the store did not survive"; exit 1; }
