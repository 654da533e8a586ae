#!/usr/bin/env bash
# Breaks that follow the person, with stand-ins for the desktop's services on real buses: logind
# (python-dbusmock) on a bus of its own that calmora takes for the system bus, a screensaver and a
# notification server on the session bus. A screen lock or a suspend at least as long as a break
# counts as that break, a break due while locked waits for the unlock, the notice's snooze moves
# a break five minutes on, and a full-screen window holds a due break until ten seconds after it
# is gone, as does a recording from a microphone of a real PulseAudio server, for at most the
# longest hold. Break lengths are seconds here, so that the test takes a few minutes.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
mock() { /usr/bin/python3 -m dbusmock "$@"; }
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
log=$E2E_TMP/calmora.log

# The "system" bus with logind and one login session ("auto", as logind names the caller's own).
dbus-daemon --session --nofork --print-address=3 3>"$E2E_TMP/system-bus" >/dev/null 2>&1 &
e2e_track $!
e2e_wait_until 10 test -s "$E2E_TMP/system-bus"
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$E2E_TMP/system-bus")
mock --system --template logind >/dev/null 2>&1 &
e2e_track $!
system_call() { gdbus call --system "$@" >/dev/null; }
e2e_wait_until 10 system_call -d org.freedesktop.login1 -o /org/freedesktop/login1 -m org.freedesktop.DBus.Mock.AddSession auto seat0 1000 tester true

# The notification server: a stand-in in place of dunst, whose own signals the test can send.
kill "$(pgrep -P $$ -x dunst)"
e2e_wait_until 10 bash -c '! pgrep -P '$$' -x dunst >/dev/null'
mock --template notification_daemon -l "$E2E_TMP/notices.log" >/dev/null 2>&1 &
e2e_track $!
e2e_wait_until 10 e2e_bus_name_owned org.freedesktop.Notifications
mock org.freedesktop.ScreenSaver /ScreenSaver org.freedesktop.ScreenSaver >/dev/null 2>&1 &
e2e_track $!
e2e_wait_until 10 e2e_bus_name_owned org.freedesktop.ScreenSaver

emit() {  # BUS DEST PATH INTERFACE SIGNAL SIGNATURE ARGS
  gdbus call "--$1" -d "$2" -o "$3" -m org.freedesktop.DBus.Mock.EmitSignal "$4" "$5" "$6" "$7" >/dev/null
}
saver() { emit session org.freedesktop.ScreenSaver /ScreenSaver org.freedesktop.ScreenSaver ActiveChanged b "[<$1>]"; }
sleeping() { emit system org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]"; }
session() { emit system org.freedesktop.login1 /org/freedesktop/login1/session/auto org.freedesktop.login1.Session "$1" "" "[]"; }

# Two breaks an hour apart: "Short" lasts 5 seconds, "Long" 30; each due in the given seconds.
prepare() {
  /usr/bin/python3 - "$store" "$1" "$2" "${3:-{\}}" <<'PY'
import json, sys, time
path, short_in, long_in, settings = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), json.loads(sys.argv[4])
now = time.time() * 1000
def break_(id, name, duration):
    return {"id": id, "name": name, "description": "", "icon": "Eye", "enabled": True, "intervalMinutes": 60,
            "durationSeconds": duration, "skipAfterSeconds": 0, "soundEnabled": False,
            "activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00"}
base = {"displayTarget": "primary", "soundEnabled": False, "idleEnabled": False, "startMinimized": True,
        "workingHours": {"activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00", "timezone": "UTC"}}
base.update(settings)
json.dump({"calmora_global_settings_v1": base,
           "calmora_breaks_v1": [break_("short", "Short", 5), break_("long", "Long", 30)],
           "calmora_schedule_state_v1": {"nextTriggerTimes": {"short": int(now + short_in * 1000), "long": int(now + long_in * 1000)},
                                         "activeBreakSession": None}}, open(path, "w"), indent=2)
PY
}
due() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"][sys.argv[2]])' "$store" "$1"; }
now_ms() { date +%s%3N; }
logged() { grep -c -F "$1" "$log"; }
logged_at_least() { (( $(logged "$1") >= $2 )); }
start() {
  : > "$log"
  e2e_start_calmora
  # The core has its buses once the scheduler logs its first look at the state.
  sleep 3
}
stop() { kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10; }

# A lock of 8 seconds (the screensaver) counts as the 5-second break, not as the 30-second one.
prepare 600 600
start
long_before=$(due long)
saver true
sleep 8
saver false
counted="[Scheduler] Short was counted as taken while you were away."
check "a lock longer than a break counts as that break" e2e_wait_until 10 logged_at_least "$counted" 1
returned=$(now_ms)
short_after=$(due short)
check "its next due time is one interval after the unlock ($((short_after - returned)) ms)" \
  test $((short_after - returned)) -ge 3590000 -a $((short_after - returned)) -le 3600500
check "a break longer than the lock keeps its due time" test "$(due long)" = "$long_before"
check "the longer break is not counted" test "$(logged 'Long was counted')" -eq 0

# A suspend (logind's PrepareForSleep) counts the same way.
sleeping true
sleep 6
sleeping false
check "a suspend longer than a break counts as that break" e2e_wait_until 10 logged_at_least "$counted" 2
stop

# A break that comes due while the login session is locked waits for the unlock: no window, then
# its window at once. (Locked for about 8 seconds: too short to count as the 30-second break.)
prepare 600 5
start
session Lock
sleep 6
check "no break window opens while the screen is locked" test "$(e2e_visible_count '^Break Time$')" -eq 0
session Unlock
check "the break due meanwhile starts at the unlock" e2e_window_shown '^Break Time$' 10
stop

# The notice two minutes ahead offers a snooze; choosing it moves the break five minutes on.
prepare 121.5 3600
start
offered() { grep -q "Short in 2 minutes.*Snooze 5 min" "$E2E_TMP/notices.log"; }
check "the notice offers \"Snooze 5 min\"" e2e_wait_until 10 offered
short_before=$(due short)
id=$(grep -c 'Notify' "$E2E_TMP/notices.log")
emit session org.freedesktop.Notifications /org/freedesktop/Notifications org.freedesktop.Notifications ActionInvoked us "[<uint32 $id>, <'action'>]"
snoozed() { (( $(due short) == short_before + 300000 )); }
check "choosing it moves the break five minutes on" e2e_wait_until 10 snoozed
check "and logs it" e2e_wait_until 5 logged_at_least "[Scheduler] Snoozed Short for 5 minutes." 1
stop

# Full-screen work holds a due break; it starts ten seconds after the window is gone.
prepare 8 3600
xmessage -name fullscreen-work "A presentation" >/dev/null 2>&1 &
work=$!
e2e_track $work
e2e_window_shown '^fullscreen-work$' 10
wmctrl -r fullscreen-work -b add,fullscreen
wmctrl -a fullscreen-work
start
check "the due break is held" e2e_wait_until 20 logged_at_least "[Scheduler] Holding Short until you are free." 1
waiting() { grep -q "Short is waiting until you are free." "$E2E_TMP/notices.log"; }
check "with the notice \"Short is waiting until you are free.\"" e2e_wait_until 5 waiting
sleep 3
check "no break window opens over full-screen work" test "$(e2e_visible_count '^Break Time$')" -eq 0
kill "$work"
sleep 5
check "none opens in the first seconds after it ends" test "$(e2e_visible_count '^Break Time$')" -eq 0
check "the break starts ten seconds after it ends" e2e_window_shown '^Break Time$' 15
check "the notice came once" test "$(grep -c 'is waiting until you are free' "$E2E_TMP/notices.log")" -eq 1
stop

# A call: another program records from a microphone of a real PulseAudio server. Recording from
# the monitor of an output is no call.
mkdir -p "$E2E_TMP/pulse"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
  --load="module-native-protocol-unix socket=$E2E_TMP/pulse/native auth-anonymous=1" \
  --load="module-null-sink sink_name=speakers" --load="module-null-source source_name=microphone" >"$E2E_TMP/pulse.log" 2>&1 &
e2e_track $!
export PULSE_SERVER=unix:$E2E_TMP/pulse/native
e2e_wait_until 10 pactl info >/dev/null
parecord --device=speakers.monitor /dev/null &
e2e_track $!
prepare 8 3600
parecord --device=microphone /dev/null &
call=$!
e2e_track $call
start
: > "$E2E_TMP/notices.log"
check "a break due during a call is held" e2e_wait_until 20 logged_at_least "[Scheduler] Holding Short until you are free." 1
sleep 3
check "no break window opens during the call" test "$(e2e_visible_count '^Break Time$')" -eq 0
kill "$call"
sleep 5
check "none opens in the first seconds after the call" test "$(e2e_visible_count '^Break Time$')" -eq 0
check "the break starts ten seconds after the call ends" e2e_window_shown '^Break Time$' 15
stop

# A call that goes on: the break waits no longer than the longest hold (a minute here).
prepare 5 3600 '{"longestHoldMinutes": 1}'
parecord --device=microphone /dev/null &
call=$!
e2e_track $call
start
check "held by the call" e2e_wait_until 20 logged_at_least "[Scheduler] Holding Short until you are free." 1
sleep 40
check "still held while the call goes on" test "$(e2e_visible_count '^Break Time$')" -eq 0
check "it starts once it has waited the longest hold" e2e_window_shown '^Break Time$' 30
kill "$call"
stop
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0

# Each new setting is changed in the settings view, by the switch's name, and survives a restart.
e2e_start_webdriver
prepare 3600 3600 '{"startMinimized": false}'
setting() { /usr/bin/python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["calmora_global_settings_v1"].get(sys.argv[2])))' "$store" "$1"; }
switch_state() { wd exec "return [...document.querySelectorAll('[role=switch]')].find((e) => e.getAttribute('aria-labelledby') && document.getElementById(e.getAttribute('aria-labelledby')).textContent === '$1').getAttribute('aria-checked')"; }
open_settings() {
  e2e_window_shown '^Calmora$' 30 && wd attach 30 >/dev/null && wd switch main >/dev/null && wd click-name "Settings" >/dev/null
}
start
check "the settings view opens" open_settings
# The longest hold first: it is offered only while a hold is on.
check "the longest hold is typed" wd keys 'input[aria-valuemax="240"]' '{Backspace}{Backspace}45'
for name in "Count Time Away as a Break" "Count Idle Time as a Break" "Hold Breaks During Calls" "Hold Breaks During Full-Screen Work"; do
  check "\"$name\" switches" wd click-name "$name"
done
stored() { [[ $(setting countAwayAsBreak) == false && $(setting countIdleAsBreak) == true && $(setting holdDuringCalls) == false &&
              $(setting holdDuringFullscreen) == false && $(setting longestHoldMinutes) == 45 ]]; }
check "the store holds every change" e2e_wait_until 5 stored
stop
start
check "the settings view opens again" open_settings
check "after a restart the switches read as stored" test "$(switch_state 'Count Time Away as a Break'),$(switch_state 'Count Idle Time as a Break')" = "false,true"
check "and the store still holds them" stored
stop

e2e_finish
