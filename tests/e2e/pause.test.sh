#!/usr/bin/env bash
# The dashboard's "Pause All" holds the countdown: while paused the due time moves on with the
# clock (in the file at least every thirty seconds) and the button reads "Resume"; after
# "Resume" the due time stands still again. The
# buttons are found and pressed by their accessible names, as a screen reader would.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
python3 "$(dirname "$0")/lib/prepare_store.py" "$store" 600 '{"displayTarget": "primary"}'
trigger_time() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"])' "$store"; }
now_ms() { date +%s%3N; }

e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "the dashboard offers Pause All" e2e_atspi wait 'push button' 'Pause All' 60
[[ -n ${E2E_SCREENSHOT:-} ]] && import -window root "$E2E_SCREENSHOT"

before=$(trigger_time)
press_started=$(now_ms)
e2e_atspi press 'push button' 'Pause All'
press_ended=$(now_ms)
check "the button turns into Resume" e2e_atspi wait 'push button' 'Resume' 10
[[ -n ${E2E_SCREENSHOT:-} ]] && import -window root "${E2E_SCREENSHOT%.png}-paused.png"
# Every paused tick moves the due time one second on; the file takes those moves at least every
# thirty seconds. The pause takes hold within about a second after the press (the call to the
# core, then its next tick), and the value read is the one of some moment during the read; a
# busy machine only widens these windows.
moved() { [[ $(trigger_time) != "$before" ]]; }
check "the due time moves during the pause" e2e_wait_until 40 moved
read_started=$(now_ms)
paused=$(trigger_time)
read_ended=$(now_ms)
held=$((paused - before))
least=$((read_started - press_ended - 2000 - 30000))
most=$((read_ended - press_started + 1000))
check "while paused the due time moves with the clock ($held ms, expected $least to $most)" \
  test "$held" -ge "$least" -a "$held" -le "$most"

e2e_atspi press 'push button' 'Resume'
check "the button turns back into Pause All" e2e_atspi wait 'push button' 'Pause All' 10
# Resuming takes effect at the next tick, which writes the file at once.
stands_still() { local before; before=$(trigger_time); sleep 1.2; [[ $(trigger_time) == "$before" ]]; }
for _ in $(seq 10); do stands_still && break; done
resumed=$(trigger_time)
sleep 3
check "after Resume the due time stands still again" test "$(trigger_time)" -eq "$resumed"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
