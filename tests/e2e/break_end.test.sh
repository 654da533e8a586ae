#!/usr/bin/env bash
# A break whose page never runs still ends: the window server here (lib/silent_window_server.py)
# makes every window the core asks for and never closes one by itself, as a window server with
# blank pages would. The core closes the break window itself a few seconds after the break's end,
# ends the session as completed, and the next break is counted from the start of this one.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop

bin=$E2E_TMP/bin
mkdir -p "$bin"
cp "$E2E_BUILD/calmora" "$bin/calmora"
ln -s "$E2E_LIB/silent_window_server.py" "$bin/calmora-ui"
export CALMORA_WINDOW_LOG=$E2E_TMP/windows.log
: >"$CALMORA_WINDOW_LOG"
store=$(e2e_store_file)
e2e_prepare_store 3 '{"displayTarget": "primary"}' '{"durationSeconds": 6, "skipAfterSeconds": 6}'
session_field() {
  python3 -c 'import json,sys
s = json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["activeBreakSession"]
print("" if s is None else s[sys.argv[2]])' "$store" "$1" 2>/dev/null
}
window_logged() { grep -qx "$1" "$CALMORA_WINDOW_LOG"; }
session_stored() { [[ -n $(session_field endsAt) ]]; }
session_cleared() { [[ -z $(session_field endsAt) ]] && grep -q '"activeBreakSession": null' "$store"; }

"$bin/calmora" >>"$E2E_TMP/calmora.log" 2>&1 &
CALMORA_PID=$!
e2e_track "$CALMORA_PID"

check "the break window is made" e2e_wait_until 30 window_logged "created break_window_0"
check "the session is stored" e2e_wait_until 10 session_stored
ends_at=$(session_field endsAt)
check "the core closes the break window after the end" e2e_wait_until 30 window_logged "closed break_window_0"
closed_at=$(date +%s%3N)
check "not before the break's end ($closed_at >= $ends_at)" test "$closed_at" -ge "$ends_at"
check "within a few seconds of it ($((closed_at - ends_at)) ms)" test $((closed_at - ends_at)) -le 10000
check "the session is cleared in the store" e2e_wait_until 10 session_cleared
check "the close is logged" grep -q "A break window was still open after its break ended. Closing it." "$E2E_TMP/calmora.log"
check "no window of the break is made again" test "$(grep -c "created break_window_0" "$CALMORA_WINDOW_LOG")" = 1

e2e_stop_calmora
e2e_finish
