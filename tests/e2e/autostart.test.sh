#!/usr/bin/env bash
# "Launch at Startup": a start with the setting on writes the XDG autostart entry that starts this
# very program, and a start with it off removes the entry again.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
entry=$XDG_CONFIG_HOME/autostart/app.calmora.Calmora.desktop
mkdir -p "$(dirname "$store")"

start_with_settings() {
  printf '{"calmora_global_settings_v1": %s}\n' "$1" > "$store"
  : > "$E2E_TMP/calmora.log"
  e2e_start_calmora
}
stop_calmora() { kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10; }
wait_for() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
logged() { grep -qF "$1" "$E2E_TMP/calmora.log"; }

start_with_settings '{"launchAtStartup": true, "startMinimized": true}'
check "a start with the setting on writes the autostart entry" wait_for test -f "$entry"
program=$(realpath "$E2E_BUILD/calmora")
check "the entry starts this program with no arguments" grep -qxF "Exec=\"$program\"" "$entry"
check "the entry is an application named Calmora" \
  bash -c "grep -qx 'Type=Application' '$entry' && grep -qx 'Name=Calmora' '$entry'"
check "the entry is not switched off" bash -c "! grep -q '^Hidden=' '$entry'"
check "\"[System] Autostart enabled\" is logged" wait_for logged "[System] Autostart enabled"
stop_calmora

# An entry that the session skips counts as off and is made afresh.
printf '[Desktop Entry]\nType=Application\nName=Calmora\nExec=/old/calmora\nHidden=true\n' > "$entry"
start_with_settings '{"launchAtStartup": true, "startMinimized": true}'
check "a hidden entry is replaced by a working one" wait_for grep -qxF "Exec=\"$program\"" "$entry"
stop_calmora

start_with_settings '{"launchAtStartup": false, "startMinimized": true}'
check "a start with the setting off removes the entry" wait_for test ! -e "$entry"
check "\"[System] Autostart disabled\" is logged" wait_for logged "[System] Autostart disabled"
stop_calmora

start_with_settings '{"launchAtStartup": false, "startMinimized": true}'
sleep 2
check "with setting and system equal nothing is logged" bash -c "! grep -q 'Autostart' '$E2E_TMP/calmora.log'"
stop_calmora
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
