#!/usr/bin/env bash
# Idle time from X11, the "system" sound and the pre-break notice through the desktop's
# notification server, and an idle user postponing a due break a minute at a time.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
prepare() { python3 "$(dirname "$0")/lib/prepare_store.py" "$store" "$@"; }
probe=$E2E_BUILD/tests/calmora_idle_probe
notices() { grep -c -F -x "$1" "$E2E_NOTIFICATIONS"; }
trigger_time() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"])' "$store"; }

# The system's idle time grows while nobody touches anything and drops after input.
xdotool mousemove 10 10
sleep 0.2
first=$("$probe")
sleep 2
second=$("$probe")
growth=$((second - first))
check "idle time grows about 1000 per second ($first -> $second)" test "$growth" -ge 1700 -a "$growth" -le 2600
xdotool mousemove 200 200
after_input=$("$probe")
check "idle time drops after input ($after_input)" test "$after_input" -lt 500

# "System" sound: a break posts its notification at the start and again at its legitimate end.
prepare 3 '{"soundEnabled": true, "soundType": "system", "displayTarget": "primary"}' '{"durationSeconds": 3, "skipAfterSeconds": 0}'
e2e_start_calmora
wait_for_notices() {
  local line=$1 count=$2 timeout=$3
  for _ in $(seq $((timeout * 10))); do
    (( $(notices "$line") >= count )) && return 0
    sleep 0.1
  done
  return 1
}
check "a break posts \"Time for a break!\" when it starts" wait_for_notices $'Calmora\tTime for a break!' 1 20
check "and again when it ends" wait_for_notices $'Calmora\tTime for a break!' 2 20
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

# The notice two minutes before a break, exactly once.
: > "$E2E_NOTIFICATIONS"
prepare 125 '{"displayTarget": "primary"}'
e2e_start_calmora
check "the notice comes two minutes before the break" wait_for_notices $'Calmora\tTest Break in 2 minutes.' 1 20
sleep 3
check "the notice comes only once" test "$(notices $'Calmora\tTest Break in 2 minutes.')" -eq 1
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

# An idle user (a threshold of 0 minutes makes any idle time count) postpones a due break by a
# minute, and the break does not start.
prepare 9 '{"idleEnabled": true, "idleThresholdMinutes": 0, "idleBehavior": "postpone", "displayTarget": "primary"}'
due=$(trigger_time)
e2e_start_calmora
postponed() {
  for _ in $(seq 300); do
    grep -q 'User is idle. Postponing break: Test Break' "$E2E_TMP/calmora.log" && return 0
    sleep 0.1
  done
  return 1
}
check "an idle user's due break is postponed" postponed
# The store is written a moment after the log line.
trigger_moved() { [[ $(trigger_time) != "$due" ]]; }
e2e_wait_until 5 trigger_moved
moved=$(( $(trigger_time) - due ))
check "by one minute ($moved ms later than it was due)" test "$moved" -ge 60000 -a "$moved" -le 64000
check "no break window opens while the user is idle" test "$(e2e_visible_count '^Break Time$')" -eq 0
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0

e2e_finish
