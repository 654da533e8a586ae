#!/usr/bin/env bash
# Calmora reached from outside, as a desktop reaches it: started by its name on a session bus
# whose service folder is the build's (so the bus runs the build's program), shown by the
# launcher's Activate, driven by the entry's actions through gapplication, read and driven over
# its Scheduler interface with gdbus and busctl as the README shows, and read by the waybar
# module, and pressed through a stand-in of the desktop portal's global shortcuts. A second start
# still hands over to the running instance.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop

app_id=app.calmora.Calmora
object=/app/calmora/Calmora
scheduler=$app_id.Scheduler
: > "$E2E_TMP/calmora.log"

check "desktop-file-validate accepts the entry with its actions" \
  bash -c "[[ -z \$(desktop-file-validate '$E2E_BUILD/packaging/$app_id.desktop' 2>&1) ]]"

# A bus of this test's own that starts services from the build's folder; started now, so that
# what it starts inherits the desktop's DISPLAY and the test's own folders.
cat > "$E2E_TMP/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$E2E_TMP</listen>
  <servicedir>$E2E_BUILD/packaging/dbus-1/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
# What the bus starts writes to the bus's standard error: that is the core's log here.
exec 5< <(dbus-daemon --config-file="$E2E_TMP/bus.conf" --nofork --print-address=1 --print-pid=1 2>>"$E2E_TMP/calmora.log")
read -r -u 5 address
read -r -u 5 bus_pid
owner_pid=
# Neither the bus nor what it started is a child of this script: both are ended by their PIDs.
trap '[[ -n $owner_pid ]] && kill "$owner_pid" 2>/dev/null; sleep 0.5; kill "$bus_pid" 2>/dev/null; e2e_cleanup' EXIT
export DBUS_SESSION_BUS_ADDRESS=$address
check "the test's bus runs" test -n "$address"

# The stand-in portal (python-dbusmock), there before Calmora starts, as a desktop's portal is.
/usr/bin/python3 -m dbusmock --template "$E2E_ROOT/host/tests/core/portal_global_shortcuts_mock.py" \
  >"$E2E_TMP/portal.log" 2>&1 &
e2e_track $!
e2e_wait_until 20 e2e_bus_name_owned org.freedesktop.portal.Desktop || echo "the stand-in portal did not start" >&2
portal() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop "$@"
}

# Started minimised: only the launcher's Activate can show the main window.
e2e_prepare_store 3600 '{"startMinimized": true}' '{"skipAfterSeconds": 60, "durationSeconds": 120}'
check "nothing owns $app_id before it is asked for" bash -c "! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:$app_id | grep -q true"
gdbus call --session --dest "$app_id" --object-path "$object" --method org.freedesktop.Application.Activate '{}' \
  >"$E2E_TMP/activate.out" 2>&1
check "Activate on the name starts Calmora ($(cat "$E2E_TMP/activate.out"))" e2e_bus_name_owned "$app_id"
owner_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID "$app_id" | grep -oE '[0-9]+' | tail -n1)
check "the bus started the build's own calmora" test "$(readlink "/proc/$owner_pid/exe")" = "$(readlink -f "$E2E_BUILD/calmora")"
check "and Activate showed its main window, though it starts minimised" e2e_window_shown '^Calmora$' 60

property() {
  gdbus call --session --dest "$app_id" --object-path "$object" \
    --method org.freedesktop.DBus.Properties.Get "$scheduler" "$1" | sed -E "s/^\(<(.*)>,\)$/\1/"
}
check "the next break is the stored one" test "$(property NextBreakName)" = "'Test Break'"

bound() { portal --method org.freedesktop.DBus.Mock.GetCalls | grep -q BindShortcuts; }
check "Calmora asks the portal for its global shortcuts" e2e_wait_until 20 bound
portal --method org.freedesktop.portal.Mock.Press pause-resume >/dev/null
check "the Pause / Resume shortcut pauses" e2e_wait_until 5 bash -c "[[ \$(gdbus call --session --dest $app_id \
  --object-path $object --method org.freedesktop.DBus.Properties.Get $scheduler Paused) == '(<true>,)' ]]"
check "until resumed" test "$(property PauseEnds)" = "int64 0"
portal --method org.freedesktop.portal.Mock.Press pause-resume >/dev/null
check "and pressed again resumes" e2e_wait_until 5 bash -c "[[ \$(gdbus call --session --dest $app_id \
  --object-path $object --method org.freedesktop.DBus.Properties.Get $scheduler Paused) == '(<false>,)' ]]"

gapplication action "$app_id" pause-hour
check "gapplication action pause-hour pauses" test "$(property Paused)" = true
ends=$(property PauseEnds | grep -oE '[0-9]+$')
now=$(date +%s)
check "for an hour ($((ends - now)) s)" test $((ends - now)) -ge 3590 -a $((ends - now)) -le 3601
check "the waybar module says so" bash -c "'$E2E_ROOT/packaging/waybar/calmora-next-break.sh' | head -n1 | grep -q '^Paused until '"
gapplication action "$app_id" resume
check "gapplication action resume resumes" test "$(property Paused)" = false
# The next break's due time is published again at the first tick after the resume; waybar asks
# every few seconds.
check "the waybar module shows the next break" e2e_wait_until 5 \
  bash -c "'$E2E_ROOT/packaging/waybar/calmora-next-break.sh' | head -n1 | grep -qE '^Test Break in (59|60) min$'"

busctl --user call "$app_id" "$object" "$scheduler" Pause x 600
check "busctl pauses for ten minutes" test "$(busctl --user get-property "$app_id" "$object" "$scheduler" Paused)" = "b true"
refusal=$(busctl --user call "$app_id" "$object" "$scheduler" Pause x 0 2>&1)
check "a pause of 0 s is refused ($refusal)" grep -q 'must be from 1 to 604800' <<<"$refusal"
gdbus call --session --dest "$app_id" --object-path "$object" --method "$scheduler.Resume" >/dev/null

gapplication action "$app_id" take-break
check "gapplication action take-break shows the break" e2e_window_shown '^Break Time$' 60
check "the break on screen is published" test "$(property ActiveBreakName)" = "'Test Break'"
refusal=$(gdbus call --session --dest "$app_id" --object-path "$object" --method "$scheduler.EndBreak" 2>&1)
check "ending it before its skip lock is refused ($refusal)" grep -q "$app_id.Error.NotNow" <<<"$refusal"
check "and the break stays" e2e_window_shown '^Break Time$' 2

"$E2E_BUILD/calmora" >>"$E2E_TMP/calmora.log" 2>&1
check "a second start still hands over and ends with 0" test $? = 0
check "the first instance still owns the name" test "$(gdbus call --session --dest org.freedesktop.DBus \
  --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID "$app_id" |
  grep -oE '[0-9]+' | tail -n1)" = "$owner_pid"

kill -TERM "$owner_pid"
for _ in $(seq 200); do kill -0 "$owner_pid" 2>/dev/null || break; sleep 0.1; done
check "calmora ends on SIGTERM" bash -c "! kill -0 $owner_pid 2>/dev/null"
e2e_finish
