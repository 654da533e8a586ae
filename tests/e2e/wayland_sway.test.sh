#!/usr/bin/env bash
# Calmora on a Wayland desktop with two monitors: a headless sway with two 1920x1080 outputs side
# by side and waybar as its tray. Break windows cover exactly the chosen outputs and come back
# there when killed; the tray panel opens at the click on the output that holds it, and a second
# click or a click on the bare desktop hides it. Layer surfaces are not in sway's window tree, so each output's picture
# (grim) is the judge: compared with the same output before. Another program's full-screen window
# holds a due break; Calmora's own does not.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
picture=$E2E_LIB/output_picture.py

# sway refuses to run as root; as root the whole desktop (its bus, sway, waybar and calmora) runs
# as nobody in a directory of its own.
desk=$E2E_TMP/wayland
mkdir -m 700 "$desk"
mkdir -p "$desk/config/waybar" "$desk/data" "$desk/cache" "$desk/home"
cat > "$desk/config/sway" <<'CONF'
xwayland disable
output HEADLESS-1 mode 1920x1080 position 0 0 bg #204060 solid_color
output HEADLESS-2 mode 1920x1080 position 1920 0 bg #204060 solid_color
bar {
  swaybar_command waybar
}
CONF
cat > "$desk/config/waybar/config" <<'CONF'
{ "position": "top", "height": 26, "modules-left": [], "modules-center": [], "modules-right": ["tray"],
  "tray": { "icon-size": 18, "spacing": 4 } }
CONF
calmora_program=$(e2e_programs_for "$desk/bin") || { echo "not ok - the programs are copied for the desktop's user"; exit 1; }
e2e_desktop_user "$desk"
desktop_env=(env -i PATH=/usr/bin:/bin HOME="$desk/home" XDG_RUNTIME_DIR="$desk" XDG_CONFIG_HOME="$desk/config"
  XDG_DATA_HOME="$desk/data" XDG_CACHE_HOME="$desk/cache" LANG=C.UTF-8)

"${desktop_env[@]}" "${as_user[@]}" dbus-daemon --session --nofork --address="unix:path=$desk/bus" \
  >"$E2E_TMP/bus.log" 2>&1 &
e2e_track $!
e2e_wait_until 10 test -S "$desk/bus" || { echo "the desktop's bus did not start"; exit 1; }
"${desktop_env[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$desk/bus" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$desk/config/sway" \
  >"$E2E_TMP/sway.log" 2>&1 &
e2e_track $!
sway_ready() { ls "$desk"/wayland-* >/dev/null 2>&1 && ls "$desk"/sway-ipc.*.sock >/dev/null 2>&1; }
e2e_wait_until 20 sway_ready || { echo "sway did not start:"; cat "$E2E_TMP/sway.log"; exit 1; }
WAYLAND_NAME=$(basename "$(find "$desk" -maxdepth 1 -type s -name 'wayland-*' | head -n1)")
SWAYSOCK=$(ls "$desk"/sway-ipc.*.sock)
# A command in the desktop's session, as its user. Every step execs the next, so a command started
# in the background has the PID that $! tells.
in_desktop=("${desktop_env[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$desk/bus" SWAYSOCK="$SWAYSOCK"
  WAYLAND_DISPLAY="$WAYLAND_NAME" GDK_BACKEND=wayland "${as_user[@]}")
as_desktop() { "${in_desktop[@]}" "$@"; }
watcher_up() { as_desktop dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q 'boolean true'; }
check "waybar runs as the tray" e2e_wait_until 30 watcher_up

# within SECONDS COMMAND...: runs the command until it succeeds or the time is up. Pictures take a
# while on a busy machine, so the time counts, not the tries.
within() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" 2>/dev/null; do
    ((SECONDS < deadline)) || { "$@"; return; }
    sleep 0.2
  done
}

shots=$E2E_TMP/shots
mkdir -p "$shots"
chmod 777 "$shots"
# shoot NAME OUTPUT: the output's picture now, as $shots/NAME-OUTPUT.ppm.
shoot() { as_desktop grim -t ppm -o "$2" "$shots/$1-$2.ppm" 2>>"$E2E_TMP/grim.log"; }
# Two pictures in a row that agree: nothing is still being drawn.
shoot_settled() {
  local deadline=$((SECONDS + 60))
  shoot "$1" "$2" || return 1
  while ((SECONDS < deadline)); do
    mv "$shots/$1-$2.ppm" "$shots/$1-$2.previous.ppm"
    sleep 0.2
    shoot "$1" "$2" || return 1
    python3 "$picture" same "$shots/$1-$2.previous.ppm" "$shots/$1-$2.ppm" && return 0
  done
  return 1
}
# covered BEFORE NOW OUTPUT: at least 95 % of the output differs from its picture BEFORE.
covered() { shoot "$2" "$3" && (($(python3 "$picture" covered "$shots/$1-$3.ppm" "$shots/$2-$3.ppm") >= 95)); }
uncovered() { shoot "$2" "$3" && (($(python3 "$picture" covered "$shots/$1-$3.ppm" "$shots/$2-$3.ppm") <= 5)); }
# keep_png NAME OUTPUT: with E2E_KEEP, a PNG of the output for people to look at, once the page
# has had a moment to paint (the checks do not wait for that).
keep_png() {
  [[ -n ${E2E_KEEP:-} ]] && command -v convert >/dev/null || return 0
  sleep 3
  shoot "$1-view" "$2" && convert "$shots/$1-view-$2.ppm" "$shots/$1-$2.png" 2>/dev/null
}

shoot_settled empty HEADLESS-1
shoot_settled empty HEADLESS-2

store_dir=$desk/data/app.calmora.Calmora
# start_calmora DUE_IN SETTINGS: a fresh store with one long break due in DUE_IN seconds.
start_calmora() {
  as_desktop rm -rf "$store_dir"
  as_desktop mkdir -p "$store_dir"
  as_desktop python3 "$E2E_LIB/prepare_store.py" "$store_dir/calmora_store.json" "$1" \
    "{\"startMinimized\": true, $2}" '{"durationSeconds": 300, "skipAfterSeconds": 280}'
  "${in_desktop[@]}" "$calmora_program" >>"$E2E_TMP/calmora.log" 2>&1 &
  CALMORA_PID=$!
  e2e_track "$CALMORA_PID"
}
ui_pid() { pgrep -P "$CALMORA_PID" -x calmora-ui | head -n1; }
# window_is APP_ID [fullscreen|focused...]: sway has a window of that app_id, in those states.
window_is() {
  as_desktop swaymsg -t get_tree | python3 -c '
import json, sys
def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)
states = {"fullscreen": lambda n: n.get("fullscreen_mode") == 1, "focused": lambda n: n.get("focused")}
sys.exit(not any(n.get("app_id") == sys.argv[1] and all(states[s](n) for s in sys.argv[2:])
                 for n in nodes(json.load(sys.stdin))))' "$@"
}

# "All Displays": one break window on each output.
start_calmora 3 '"displayTarget": "all"'
check "All Displays: the break covers HEADLESS-1" within 60 covered empty all HEADLESS-1
check "and HEADLESS-2" within 20 covered empty all HEADLESS-2
keep_png all HEADLESS-1; keep_png all HEADLESS-2
e2e_stop_calmora
check "the break windows go with calmora" within 20 uncovered empty gone HEADLESS-2

# "Selected Display" with the second output: only that one, and a killed window comes back there.
start_calmora 3 '"displayTarget": "selected", "selectedMonitorName": "HEADLESS-2"'
check "Selected Display HEADLESS-2: the break covers it" within 60 covered empty selected HEADLESS-2
check "and not HEADLESS-1" uncovered empty selected HEADLESS-1
keep_png selected HEADLESS-1; keep_png selected HEADLESS-2
killed=$(ui_pid)
kill -KILL "$killed"
another_server() { local pid; pid=$(ui_pid); [[ -n $pid && $pid != "$killed" ]]; }
check "the killed window server is started again" e2e_wait_until 30 another_server
check "the break comes back on HEADLESS-2" within 60 covered empty back HEADLESS-2
check "and still not on HEADLESS-1" uncovered empty back HEADLESS-1
check "the kill counts as a bypass" grep -q 'Break bypassed prematurely via window kill' "$E2E_TMP/calmora.log"
e2e_stop_calmora

# Ways out of a locked break on sway: a window that opens during the break stays beneath the
# break's layer surface. (This headless sway has no keyboard device, so who has the keyboard
# cannot be seen here.)
start_calmora 3 '"displayTarget": "primary"'
check "a locked break covers HEADLESS-1" within 60 covered empty locked HEADLESS-1
"${in_desktop[@]}" zenity --info --text "Another program" >/dev/null 2>&1 &
other=$!
e2e_track $other
check "new window: another program's window opens" e2e_wait_until 30 window_is zenity
sleep 1
check "new window: the break still covers HEADLESS-1" covered empty locked-new HEADLESS-1
kill "$other"
e2e_stop_calmora

# The break window's own controls on sway, found and pressed as a screen reader does: "Postpone"
# takes the layer surface away and moves the break on; a strict break offers neither that nor a
# skip, and says so.
atspi() { as_desktop /usr/bin/python3 "$E2E_LIB/atspi.py" "$@"; }
due_in_seconds() {
  as_desktop python3 -c 'import json,sys,time
print(round(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"]["nextTriggerTimes"]["e2e-break"] / 1000 - time.time()))' \
    "$store_dir/calmora_store.json"
}
start_calmora 3 '"displayTarget": "primary", "allowPostponing": true, "postponeMinutes": 2'
check "a break that may be postponed covers HEADLESS-1" within 60 covered empty postponable HEADLESS-1
check "its window offers \"Postpone 2 min\" by name" atspi press 'push button' 'Postpone 2 min' 30
check "pressing it takes the break away" within 20 uncovered empty postponed HEADLESS-1
due=$(due_in_seconds)
check "and brings it back in two minutes ($due s)" test "$due" -ge 110 -a "$due" -le 121
e2e_stop_calmora

start_calmora 3 '"displayTarget": "primary", "allowPostponing": true, "strictBreaks": true'
check "a strict break covers HEADLESS-1" within 60 covered empty strict HEADLESS-1
check "its window says it is strict" atspi wait label 'This break is strict and ends on its own.' 30
check "and offers no postpone" test "$(atspi count 'push button' 'Postpone 5 min')" = 0
keep_png strict HEADLESS-1
e2e_stop_calmora

# The tray panel at a click in the top-right corner of the second output.
start_calmora 3600 '"displayTarget": "all", "showSystemTrayIcon": true'
item="org.kde.StatusNotifierItem-$CALMORA_PID-1"
registered() { as_desktop gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
  grep -q "$item"; }
check "the icon is in waybar's tray" e2e_wait_until 30 registered
shoot_settled icon HEADLESS-1
shoot_settled icon HEADLESS-2
activate() { as_desktop gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.kde.StatusNotifierItem.Activate 3828 30 >/dev/null; }
# At (1908, 30) on HEADLESS-2, 260 x 340: pulled inside the right edge, 10 pixels under the click.
panel_at_click() {
  shoot panel HEADLESS-2 || return 1
  read -r x y width height < <(python3 "$picture" box "$shots/icon-HEADLESS-2.ppm" "$shots/panel-HEADLESS-2.ppm")
  panel_box="$x $y $width $height"
  ((x >= 1650 && x <= 1654 && y >= 40 && y <= 44 && x + width <= 1910 && x + width >= 1906 &&
    y + height <= 380 && y + height >= 376))
}
activate
panel_box=none
check "Activate at (3828, 30): the panel opens right under the click on HEADLESS-2" \
  within 30 panel_at_click
echo "# the panel's box on HEADLESS-2: $panel_box"
# shellcheck disable=SC2086
check "the panel's corners outside its rounded shape show the desktop beneath" \
  python3 "$picture" corners "$shots/icon-HEADLESS-2.ppm" "$shots/panel-HEADLESS-2.ppm" $panel_box
keep_png panel HEADLESS-2
check "HEADLESS-1 stays as it was" uncovered icon panel HEADLESS-1
panel_gone() { shoot hidden HEADLESS-2 && python3 "$picture" same "$shots/icon-HEADLESS-2.ppm" "$shots/hidden-HEADLESS-2.ppm"; }
activate
check "a second Activate hides it" within 20 panel_gone
# A click on the bare desktop, where no window takes the keyboard from the panel, hides it too.
activate
check "the panel opens again" within 30 panel_at_click
# The headless desktop has no input devices: the probe adds a virtual pointer and clicks with it,
# on the layout of both outputs side by side.
install -m 755 "$E2E_BUILD/tests/calmora_pointer_probe" "$desk/bin/"
click_desktop() { as_desktop "$desk/bin/calmora_pointer_probe" "$1" "$2" 3840 1080 2>>"$E2E_TMP/pointer.log"; }
check "a click lands on the bare desktop of HEADLESS-2" click_desktop 2600 700
check "the click on the bare desktop hides the panel" within 20 panel_gone
activate
check "and the next Activate opens it again" within 30 panel_at_click
e2e_stop_calmora

# Full-screen work: a break due while another program's window is full screen and focused waits,
# and starts about ten seconds after that window leaves full screen. Calmora's own window full
# screen holds nothing. (sway tells other programs of its windows through wlroots' foreign
# toplevel list; zenity is a GTK window there.)
log=$E2E_TMP/calmora.log
touch "$log"
count() { grep -c -F "$1" "$log"; }
more_than() { (($(count "$1") > $2)); }
holding="[Scheduler] Holding Test Break until you are free."
triggered="[Scheduler] Triggering break: Test Break"
now_ms() { date +%s%3N; }

"${in_desktop[@]}" zenity --info --text "A presentation" >/dev/null 2>&1 &
work=$!
e2e_track $work
check "another program's window opens" e2e_wait_until 30 window_is zenity
as_desktop swaymsg '[app_id="zenity"] fullscreen enable, focus' >/dev/null
check "it is made full screen and has the focus" e2e_wait_until 10 window_is zenity fullscreen focused
holds_before=$(count "$holding")
triggers_before=$(count "$triggered")
start_calmora 8 '"displayTarget": "primary"'
check "a break due over full-screen work is held" e2e_wait_until 30 more_than "$holding" "$holds_before"
sleep 4
check "and does not start while the window stays full screen" test "$(count "$triggered")" -eq "$triggers_before"
as_desktop swaymsg '[app_id="zenity"] fullscreen disable' >/dev/null
freed=$(now_ms)
check "it starts once the window has left full screen" e2e_wait_until 25 more_than "$triggered" "$triggers_before"
waited=$(($(now_ms) - freed))
check "about ten seconds later ($waited ms)" test "$waited" -ge 9000 -a "$waited" -le 15000
e2e_stop_calmora
kill "$work"

holds_before=$(count "$holding")
triggers_before=$(count "$triggered")
start_calmora 20 '"displayTarget": "primary", "startMinimized": false'
check "Calmora's main window opens, named by its app_id" e2e_wait_until 30 window_is app.calmora.Calmora
as_desktop swaymsg '[app_id="app.calmora.Calmora"] fullscreen enable, focus' >/dev/null
check "and is made full screen, with the focus" e2e_wait_until 10 window_is app.calmora.Calmora fullscreen focused
check "a break due while it is full screen starts on time" e2e_wait_until 40 more_than "$triggered" "$triggers_before"
check "held by nothing" test "$(count "$holding")" -eq "$holds_before"
e2e_stop_calmora

e2e_finish
