#!/usr/bin/env bash
# "Pause All" in the main window holds the countdown: while paused the due time moves on with
# the clock, and after "Resume" it stands still again.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
python3 "$(dirname "$0")/lib/prepare_store.py" "$store" 600 '{"displayTarget": "primary"}'
trigger_time() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"])' "$store"; }

# The core's debug lines name the pages' calls: the main page asks for the scheduler's status
# once its data is loaded, right before it draws the button.
export CALMORA_DEBUG=1
e2e_start_calmora
unset CALMORA_DEBUG
window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
page_ready() { grep -q 'page call scheduler.status from main' "$E2E_TMP/calmora.log"; }
check "the main page loads" e2e_wait_until 30 page_ready
sleep 0.5  # drawing the button follows the call
press_pause_toggle() {
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # Real (XTEST) key presses: GTK ignores keys sent to a window directly. The first press
  # moves the focus to the button, which keeps it afterwards.
  [[ ${1:-} == first ]] && xdotool key Tab && sleep 0.2
  xdotool key Return
}
[[ -n ${E2E_SCREENSHOT:-} ]] && import -window root "$E2E_SCREENSHOT"
before=$(trigger_time)
press_pause_toggle first
sleep 4
[[ -n ${E2E_SCREENSHOT:-} ]] && import -window root "${E2E_SCREENSHOT%.png}-paused.png"
paused=$(trigger_time)
held=$((paused - before))
check "while paused the due time moves with the clock ($held ms in ~4 s)" test "$held" -ge 2000 -a "$held" -le 6000
press_pause_toggle
# Resuming takes effect at the next tick and reaches the file a moment later.
stands_still() { local before; before=$(trigger_time); sleep 1.2; [[ $(trigger_time) == "$before" ]]; }
for _ in $(seq 10); do stands_still && break; done
resumed=$(trigger_time)
sleep 3
check "after Resume the due time stands still again" test "$(trigger_time)" -eq "$resumed"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
