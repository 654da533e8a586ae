#!/usr/bin/env bash
# The core starts, shows its main window, keeps one instance, survives the window server, and
# ends with 0 on a quit and on SIGTERM.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop

core_links_no_toolkit() { ! ldd "$E2E_BUILD/calmora" | grep -E -q 'libgtk|libgdk|libwebkit|libjavascriptcore'; }
check "calmora links neither GTK nor WebKit" core_links_no_toolkit

e2e_start_calmora
main_window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
check "a window named Calmora appears" test -n "$main_window"
[[ -n ${E2E_SCREENSHOT:-} ]] && sleep 2 && import -window root "$E2E_SCREENSHOT"

# Closing the main window hides it while the tray icon setting is on (the default).
wmctrl -i -c "$main_window"
check "closing the main window hides it" e2e_wait_no_window '^Calmora$' 10
check "the core keeps running with the main window hidden" kill -0 "$CALMORA_PID"

# A second start hands over: it ends with 0 at once and the hidden window comes back.
started=$(date +%s%N)
timeout 10 "$E2E_BUILD/calmora" >>"$E2E_TMP/second.log" 2>&1
second_code=$?
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
check "a second start ends with 0" test "$second_code" -eq 0
check "a second start ends quickly ($elapsed_ms ms)" test "$elapsed_ms" -lt 5000
check "the first instance shows its main window again" e2e_window_shown '^Calmora$' 10
check "there is still exactly one main window" test "$(e2e_visible_count '^Calmora$')" -eq 1
check "the second process made no window server of its own" test "$(e2e_ui_count)" -eq 1

# Killing the window server does not end the core; the main window returns.
ui_pid=$(e2e_ui_pid)
check "the window server runs while a window is shown" test -n "$ui_pid"
[[ -n $ui_pid ]] && kill -9 "$ui_pid"
check "the killed window server is gone" e2e_wait_until 10 e2e_process_gone "$ui_pid"
check "killing calmora-ui does not end the core" kill -0 "$CALMORA_PID"
check "the main window comes back after the window server died" e2e_window_shown '^Calmora$' 15

# SIGTERM ends the core like a quit: exit code 0.
kill -TERM "$CALMORA_PID"
e2e_wait_exit "$CALMORA_PID" 10
check "SIGTERM ends calmora with 0" test "$E2E_EXIT_CODE" = 0
no_window_server() { [[ $(e2e_ui_count) -eq 0 ]]; }
check "the window server ends with the core" e2e_wait_until 10 no_window_server

# With the tray icon off, closing the main window quits with 0.
mkdir -p "$(dirname "$(e2e_store_file)")"
printf '{\n  "calmora_global_settings_v1": {\n    "showSystemTrayIcon": false\n  }\n}' > "$(e2e_store_file)"
e2e_start_calmora
main_window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
check "the main window shows again on a new start" test -n "$main_window"
wmctrl -i -c "$main_window"
e2e_wait_exit "$CALMORA_PID" 10
check "closing the main window with the tray icon off ends calmora with 0" test "$E2E_EXIT_CODE" = 0

# Started minimized: no window at all (not even a window server) until a second start asks.
printf '{\n  "calmora_global_settings_v1": {\n    "startMinimized": true\n  }\n}' > "$(e2e_store_file)"
e2e_start_calmora
sleep 4
check "started minimized, calmora shows no window" test "$(e2e_visible_count '^Calmora$')" -eq 0
check "and starts no window server" test "$(e2e_ui_count)" -eq 0
timeout 10 "$E2E_BUILD/calmora" >>"$E2E_TMP/second.log" 2>&1
check "a second start shows the hidden main window" e2e_window_shown '^Calmora$' 30
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

e2e_finish
