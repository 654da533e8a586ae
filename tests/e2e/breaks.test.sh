#!/usr/bin/env bash
# A break on three monitors: one full-screen window per monitor, reopened when killed before its
# skip lock, ended by Escape after it, and carried over a window-server crash and a core crash.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop 3
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
prepare() { python3 "$(dirname "$0")/lib/prepare_store.py" "$store" "$@"; }
session() { python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["activeBreakSession"]))' "$store"; }
break_windows() { e2e_visible_count '^Break Time$'; }
wait_break_windows() {
  local want=$1 timeout=$2
  for _ in $(seq $((timeout * 10))); do
    [[ $(break_windows) -eq $want ]] && return 0
    sleep 0.1
  done
  return 1
}

# Every visible break window is 1920x1080, and their top-left corners are exactly $1.
covers_monitors() {
  local expected=$1 seen=() id
  for id in $(xdotool search --onlyvisible --name '^Break Time$'); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [[ $WIDTH -eq 1920 && $HEIGHT -eq 1080 ]] || { echo "window $id is ${WIDTH}x${HEIGHT} at $X,$Y" >&2; return 1; }
    seen+=("$X,$Y")
  done
  [[ "$(printf '%s\n' "${seen[@]}" | sort -n | tr '\n' ' ' | sed 's/ $//')" == "$expected" ]] ||
    { echo "windows at ${seen[*]}" >&2; return 1; }
}

# A skip lock long enough that the kill below and the windows' return fall before it even on a
# slow machine (a new window server may wait up to 25 s for the accessibility bus).
prepare 4 '{}' '{"durationSeconds": 120, "skipAfterSeconds": 75}'
e2e_start_calmora
check "three break windows appear" wait_break_windows 3 30
# The window manager places a mapped window a moment later: wait for the placement, not a time.
check "each break window covers its own monitor" e2e_wait_until 10 covers_monitors "0,0 1920,0 3840,0"
[[ -n ${E2E_SCREENSHOT:-} ]] && sleep 3 && import -window root -crop 1920x1080+1920+0 "$E2E_SCREENSHOT"
first_session=$(session)
check "the session is stored" test "$first_session" != null

# Killed before the lock: all three come back with the same times.
killed=$(xdotool search --onlyvisible --name '^Break Time$' | head -n1)
check "a break window is there to kill" test -n "$killed"
xdotool windowkill "$killed"
# Counting three windows right after the kill could still see the killed one.
window_gone() { [[ -n $1 ]] && ! xdotool search --onlyvisible --name '^Break Time$' 2>/dev/null | grep -qx "$1"; }
check "the killed break window goes" e2e_wait_until 10 window_gone "$killed"
check "all three break windows come back after one is killed" wait_break_windows 3 60
check "the reopened break keeps its start and end" test "$(session)" = "$first_session"
check "the bypass is logged" grep -q 'Break bypassed prematurely via window kill' "$E2E_TMP/calmora.log"

# After the lock, Escape in one window ends the break everywhere.
started_at=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["skipAllowedAt"])' "$first_session")
while (( $(date +%s%3N) < started_at + 500 )); do sleep 0.2; done
window=$(xdotool search --onlyvisible --name '^Break Time$' | head -n1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --window "$window" Escape
xdotool key Escape
check "Escape after the lock closes all break windows" wait_break_windows 0 10
session_cleared() { [[ $(session) == null ]]; }
check "the session is cleared in the store" e2e_wait_until 5 session_cleared

# A crash of the window server mid-break: the windows come back.
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
prepare 3 '{}' '{"durationSeconds": 90, "skipAfterSeconds": 80}'
e2e_start_calmora
check "three break windows appear again" wait_break_windows 3 30
second_session=$(session)
ui_pid=$(e2e_ui_pid)
check "the window server runs during the break" test -n "$ui_pid"
[[ -n $ui_pid ]] && kill -9 "$ui_pid"
# The windows go with the server; only then can their return be told from their staying.
check "the killed window server is gone" e2e_wait_until 10 e2e_process_gone "$ui_pid"
check "the break windows come back after calmora-ui was killed" wait_break_windows 3 15

# Monitors unplugged and plugged during a break: every connected monitor stays covered.
xrandr --output DUMMY2 --off
check "after unplugging a monitor two break windows remain" wait_break_windows 2 15
check "and they cover the two remaining monitors" e2e_wait_until 10 covers_monitors "0,0 1920,0"
xrandr --output DUMMY2 --mode 1920x1080 --right-of DUMMY1
check "after plugging it back three break windows cover the three monitors" wait_break_windows 3 15
check "each on its own monitor again" e2e_wait_until 10 covers_monitors "0,0 1920,0 3840,0"
check "re-placing the windows keeps the break's times" test "$(session)" = "$second_session"

# A crash of the core mid-break: the next start reopens the break with its stored times.
ui_pid=$(e2e_ui_pid)
check "the window server runs before the core is killed" test -n "$ui_pid"
kill -9 "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 5
# Only this test's window server (other desktops on the machine run their own), and only while
# that PID is still it.
[[ -n $ui_pid && $(ps -o comm= -p "$ui_pid" 2>/dev/null) == calmora-ui ]] && kill -9 "$ui_pid"
check "no break window is left before the restart" wait_break_windows 0 5
e2e_start_calmora
check "a restart reopens the interrupted break" wait_break_windows 3 30
check "the restart keeps the stored times" test "$(session)" = "$second_session"
check "the interruption is logged" grep -q 'Interrupted active break detected on startup!' "$E2E_TMP/calmora.log"

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0 during a break" test "$E2E_EXIT_CODE" = 0

# Ways out of a locked break on this desktop (openbox), each undone at once: the break window is
# shown again and has the keyboard, and the session goes on. One monitor, the main window open
# behind the break, a lock longer than the table takes.
prepare 4 '{"displayTarget": "primary"}' '{"durationSeconds": 240, "skipAfterSeconds": 230}'
e2e_start_calmora
check "the main window opens" e2e_window_shown '^Calmora$' 30
check "a locked break window appears" wait_break_windows 1 30
locked_session=$(session)
break_window=$(xdotool search --onlyvisible --name '^Break Time$' | head -n1)
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
break_has_keyboard() { [[ $(break_windows) -eq 1 && $(active_name) == "Break Time" ]]; }
check "the break window has the keyboard" e2e_wait_until 10 break_has_keyboard
state=$(xprop -id "$break_window" _NET_WM_STATE)
check "the break window is out of the task bar and the pager" \
  grep -q '_NET_WM_STATE_SKIP_TASKBAR.*_NET_WM_STATE_SKIP_PAGER\|_NET_WM_STATE_SKIP_PAGER.*_NET_WM_STATE_SKIP_TASKBAR' <<<"$state"
bypasses() { grep -c 'Break bypassed prematurely' "$E2E_TMP/calmora.log"; }
# The keyboard never leaves the break window for a second after the escape.
keyboard_stays() {
  for _ in $(seq 20); do [[ $(active_name) == "Break Time" ]] || return 1; sleep 0.05; done
}
escape_minimise() { xdotool windowminimize "$break_window"; }
# Alt+Tab and then the keys that pressed "Pause All" in the main window behind the break.
escape_alt_tab() { xdotool key alt+Tab; xdotool key Tab Tab Tab Return; }
escape_new_window() { xmessage -name other-program "another program" & e2e_track $!; }
# case        | what held it           | bypasses logged
escapes=(
  "minimise     back                     1"
  "alt_tab      keyboard                 0"
  "new_window   back                     1"
)
for row in "${escapes[@]}"; do
  read -r name held logged <<<"$row"
  before=$(bypasses)
  "escape_$name"
  sleep 0.3
  if [[ $held == keyboard ]]; then
    check "$name: the keyboard stays in the break window" keyboard_stays
  fi
  check "$name: the break window is shown and has the keyboard again" e2e_wait_until 5 break_has_keyboard
  check "$name: $logged bypass(es) logged" test "$(($(bypasses) - before))" = "$logged"
done
check "the escapes keep the session" test "$(session)" = "$locked_session"

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
e2e_finish
