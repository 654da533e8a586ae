#!/usr/bin/env bash
# The break window's own ways to end a break early, in the real window server on X11: "Postpone"
# (reachable by name and by Alt+P) closes the break and brings it back after its minutes, until
# the count in a row runs out; a strict break offers nothing, ignores Escape and Enter and runs
# to its end. The history says what became of each. A break due while the person types waits
# for a pause.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
history_file="$(dirname "$store")/calmora_history.jsonl"

break_windows() { e2e_visible_count '^Break Time$'; }
no_break_window() { [[ $(break_windows) -eq 0 ]]; }
a_break_window() { [[ $(break_windows) -ge 1 ]]; }
outcomes() { python3 -c 'import json,sys; print(" ".join(json.loads(l)["outcome"] for l in open(sys.argv[1])))' "$history_file" 2>/dev/null; }
outcomes_are() { [[ $(outcomes) == "$1" ]]; }
due_in_seconds() {
  python3 -c 'import json,sys,time
print(round(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"] / 1000 - time.time()))' "$store"
}
postpone_buttons() { e2e_atspi count 'push button' 'Postpone 1 min'; }

# Postponing: once allowed, a minute at a time, once in a row.
e2e_prepare_store 3 '{"displayTarget": "primary", "allowPostponing": true, "postponeMinutes": 1, "postponesInARow": 1}' \
  '{"durationSeconds": 60, "skipAfterSeconds": 60}'
e2e_start_calmora
check "the break comes" e2e_wait_until 60 a_break_window
check "its window offers \"Postpone 1 min\" by name" e2e_atspi wait 'push button' 'Postpone 1 min' 20
xdotool key Return
sleep 0.5
check "Enter during the skip lock still does nothing: the control does not take the focus by itself" a_break_window
xdotool key alt+p
check "Alt+P postpones: the break window goes" e2e_wait_until 10 no_break_window
check "the history says postponed" e2e_wait_until 5 outcomes_are "postponed"
due=$(due_in_seconds)
check "the break is due again in about a minute ($due s)" test "$due" -ge 50 -a "$due" -le 61
check "it comes back after the minute" e2e_wait_until 80 a_break_window
check "the break window is back with its countdown" e2e_atspi wait timer 'Time left' 20
check "postponed once in a row, it offers no postpone now" test "$(postpone_buttons)" = 0
e2e_stop_calmora

# Waiting for a pause in typing: input every half second holds the due break; once it stops, the
# break opens after about three seconds of rest. (The X server's idle time is the core's source.)
e2e_prepare_store 4 '{"displayTarget": "primary", "waitForTypingPause": true}' '{"durationSeconds": 5, "skipAfterSeconds": 0}'
e2e_start_calmora
typing_until=$((SECONDS + 8))
while ((SECONDS < typing_until)); do
  xdotool mousemove $((RANDOM % 300 + 10)) $((RANDOM % 300 + 10))
  sleep 0.5
done
check "no break window while the input goes on past the due time" no_break_window
check "the wait is logged" grep -q 'Waiting for a pause in typing before Test Break.' "$E2E_TMP/calmora.log"
stopped=$(date +%s%3N)
check "the break opens once the input rests" e2e_wait_until 22 a_break_window
waited=$(($(date +%s%3N) - stopped))
# Three seconds of rest at the least; at the most what a busy machine adds to starting the break
# windows, well before the 30-second cap (about 24 s after the input stopped) would open them.
check "after three seconds of rest, before the cap ($waited ms)" test "$waited" -ge 2000 -a "$waited" -le 18000
e2e_stop_calmora

# A strict break: nothing to press, and no key ends it.
e2e_prepare_store 3 '{"displayTarget": "primary", "strictBreaks": true, "allowPostponing": true}' \
  '{"durationSeconds": 12, "skipAfterSeconds": 0}'
: >"$history_file"
e2e_start_calmora
check "the strict break comes" e2e_wait_until 60 a_break_window
check "its window says it is strict" e2e_atspi wait label 'This break is strict and ends on its own.' 20
sleep 1
check "no Skip Break though its own lock is 0" test "$(e2e_atspi count 'push button' 'Skip Break')" = 0
check "and no Postpone" test "$(e2e_atspi count 'push button' 'Postpone 5 min')" = 0
for key in Escape Return alt+p; do
  xdotool key "$key"
  sleep 0.5
  check "$key leaves the strict break on screen" a_break_window
done
check "the strict break ends by itself" e2e_wait_until 30 no_break_window
check "it counts as taken, never skipped" e2e_wait_until 5 outcomes_are "taken"
check "no escape was logged" bash -c "! grep -q 'bypassed prematurely' '$E2E_TMP/calmora.log'"
e2e_stop_calmora
e2e_finish
