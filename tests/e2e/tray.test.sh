#!/usr/bin/env bash
# The tray icon: a StatusNotifierItem that registers with the desktop's watcher (also one that
# starts later, or again), toggles the tray window next to the click on a 2880 x 1800 screen (also
# scaled by 2), and follows the "Show System Tray Icon" setting.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=2880x1800x24 e2e_start_desktop
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"

start_with_settings() {
  printf '{"calmora_global_settings_v1": %s}\n' "$1" > "$store"
  e2e_start_calmora
  item=org.kde.StatusNotifierItem-$CALMORA_PID-1
}
stop_calmora() { kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    2>/dev/null | grep -q "$item"
}
not_registered() { ! registered; }
item_property() {
  gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1" 2>&1
}
activate() {
  gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate "$1" "$2" >/dev/null
}
tray_window() { xdotool search --onlyvisible --name '^Calmora Tray$' 2>/dev/null | head -n1; }
tray_shown_at() {
  local window; window=$(tray_window)
  [[ -n $window ]] && xdotool getwindowgeometry "$window" | grep -q "Position: $1 " &&
    xdotool getwindowgeometry "$window" | grep -q "Geometry: ${2:-260x340}"
}
tray_hidden() { [[ -z $(tray_window) ]]; }

start_with_settings '{"startMinimized": true}'
check "the tray icon registers with the watcher" wait_for registered
property_is() { [[ $(item_property "$1") == "$2" ]]; }
check "its id is calmora_main" property_is Id "(<'calmora_main'>,)"
check "its title is Calmora" property_is Title "(<'Calmora'>,)"
check "it has no menu" property_is ItemIsMenu "(<false>,)"
icon_is_32_pixels() { [[ $(item_property IconPixmap | head -c 40) == "(<[(32, 32, "* ]]; }
check "its image is the 32-pixel icon" icon_is_32_pixels

activate 1000 12
check "a click at (1000, 12) shows \"Calmora Tray\" at (870, 22), 260 x 340" wait_for tray_shown_at 870,22
window=$(tray_window)
state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
check "the tray window stays above others and out of the task bar ($state)" \
  bash -c "[[ '$state' == *_NET_WM_STATE_ABOVE* && '$state' == *_NET_WM_STATE_SKIP_TASKBAR* ]]"
[[ -n ${E2E_SCREENSHOT:-} ]] && sleep 2 && import -window root "$E2E_SCREENSHOT"
activate 1000 12
check "a second click hides it" wait_for tray_hidden
activate 1000 1780
check "a click at (1000, 1780) opens it above the click, at (870, 1430)" wait_for tray_shown_at 870,1430
activate 1000 1780
check "and a second click there hides it" wait_for tray_hidden
activate 2850 12
check "a click at (2850, 12) keeps it inside the screen, at (2610, 22)" wait_for tray_shown_at 2610,22
activate 2850 12
check "there was one tray window all along" bash -c "[[ \$(xdotool search --name '^Calmora Tray$' | wc -l) -le 1 ]]"

kill "$E2E_WATCHER_PID"
check "the item is gone with its watcher" wait_for not_registered
e2e_start_tray_watcher
check "a watcher that starts again gets the item again" wait_for registered
stop_calmora

# A doubled desktop: the clicks and the placement are in the screen's pixels as before; the
# panel is 520 x 680 of them now, 20 from the click and from the right edge.
export GDK_SCALE=2
start_with_settings '{"startMinimized": true}'
unset GDK_SCALE
wait_for registered
activate 1000 12
check "scaled by 2, a click at (1000, 12) shows it at (740, 32)" wait_for tray_shown_at 740,32 520x680
activate 1000 12
wait_for tray_hidden
activate 1500 800
check "and a click at (1500, 800), in the upper half, at (1240, 820)" wait_for tray_shown_at 1240,820 520x680
activate 1500 800
wait_for tray_hidden
activate 2850 12
check "and a click at (2850, 12) keeps all of it inside the screen, at (2340, 32)" \
  wait_for tray_shown_at 2340,32 520x680
stop_calmora

# The setting off at start: no item at all; on again: the item is back.
start_with_settings '{"startMinimized": true, "showSystemTrayIcon": false}'
sleep 3
check "with \"Show System Tray Icon\" off there is no item" not_registered
check "and no bus name for one" bash -c "! gdbus introspect --session --dest $item --object-path /StatusNotifierItem >/dev/null 2>&1"
stop_calmora
start_with_settings '{"startMinimized": true, "showSystemTrayIcon": true}'
check "turned on again, the item is back" wait_for registered
stop_calmora

# No watcher at start: Calmora runs without an icon until a watcher appears. Closing the main
# window still hides it, and a notification says once how to get it back.
kill "$E2E_WATCHER_PID"
sleep 0.5
: > "$E2E_TMP/calmora.log"
start_with_settings '{}'
check "without a watcher the failure is logged" wait_for grep -q "Failed to initialize Tray" "$E2E_TMP/calmora.log"
main_window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
wmctrl -i -c "$main_window"
still_running() { grep -c "Start Calmora again to open its window" "$E2E_NOTIFICATIONS"; }
main_hidden() { [[ $(e2e_visible_count '^Calmora$') -eq 0 ]]; }
told_once() { [[ $(still_running) -eq 1 ]]; }
check "closing the main window without a tray hides it" wait_for main_hidden
check "and says once that Calmora keeps running" wait_for told_once
timeout 10 "$E2E_BUILD/calmora" >/dev/null 2>&1
main_window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
check "a second start brings the main window back" test -n "$main_window"
wmctrl -i -c "$main_window"
sleep 2
check "closing it again tells nothing more" told_once
check "and Calmora keeps running" kill -0 "$CALMORA_PID"
e2e_start_tray_watcher
check "a watcher started after Calmora still gets the item" wait_for registered
stop_calmora
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
