#!/usr/bin/env bash
# A break window starts no web engine at all: no web or network process, and the window server
# does not even map WebKit's libraries. A page window (the main window) whose web process
# dies loads its page again and says so once in the log; if the page dies again soon after, the
# window is closed.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
log=$E2E_TMP/calmora.log
# The process name is cut to 15 characters, so the command line is matched.
web_process() { pgrep -P "$(e2e_ui_pid)" -f '/WebKitWebProcess ' | head -n1; }
network_process() { pgrep -P "$(e2e_ui_pid)" -f '/WebKitNetworkProcess ' | head -n1; }

e2e_prepare_store 3 '{"displayTarget": "primary", "startMinimized": true}' \
  '{"durationSeconds": 600, "skipAfterSeconds": 500}'
e2e_start_calmora
check "a break window opens" e2e_window_shown '^Break Time$' 30
sleep 2
check "with no web process" test -z "$(web_process)"
check "and no network process" test -z "$(network_process)"
# The web windows' module brings WebKit, and only a web window loads it. The break's icon is
# stroked from its outline, with no SVG reader (librsvg alone costs megabytes).
ui_maps_web_engine() { grep -qE '/libwebkit2gtk|/libjavascriptcoregtk|/libcalmora-web-windows' "/proc/$(e2e_ui_pid)/maps"; }
ui_maps_no_web_engine() { ! ui_maps_web_engine; }
ui_maps_no_svg_reader() { ! grep -q '/librsvg' "/proc/$(e2e_ui_pid)/maps"; }
check "and the window server maps no web engine" ui_maps_no_web_engine
check "nor an SVG reader" ui_maps_no_svg_reader
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

e2e_prepare_store 3600 '{"startMinimized": false}'
e2e_start_webdriver
e2e_start_calmora
window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
wd attach 30 && wd switch main || { echo "not ok - no WebDriver session"; e2e_finish; }
wd wait-text '[data-testid="next-break"]' "Test Break" 20
address=$(wd exec 'return location.href')
wd exec 'window.__e2eMark = "old page"; return true' >/dev/null

wait_for_log() {
  for _ in $(seq 100); do grep -q "$1" "$log" && return 0; sleep 0.2; done
  return 1
}
first=$(web_process)
check "the main window's web process is found" test -n "$first"

# The web process draws the page; the window server loads no GL driver of its own, and the
# switches that keep GL out of it are not handed on to the web process.
ui_without_gl_driver() {
  local maps
  maps=$(cat "/proc/$(e2e_ui_pid)/maps") || return 1
  ! grep -qE '/libLLVM|_dri\.so' <<<"$maps"
}
web_process_without_our_switches() {
  local environment
  environment=$(tr '\0' '\n' <"/proc/$first/environ") || return 1
  ! grep -qE '^(GDK_GL|__EGL_VENDOR_LIBRARY_FILENAMES)=' <<<"$environment"
}
check "the window server loads no GL driver" ui_without_gl_driver
check "the main window has loaded the web engine" ui_maps_web_engine
check "the web process starts without the window server's GL switches" web_process_without_our_switches

kill -KILL "$first"
check "the crash is logged for the main window" \
  wait_for_log "window main: its page's web process crashed; loading the page again"
# WebKit ends a WebDriver session whose page's process died: a test attaches anew.
shows_page() { wd attach 30 && wd switch main && wd wait-text '[data-testid="next-break"]' "Test Break" 30; }
check "the page is back" shows_page
check "in the same window" test "$(xdotool search --onlyvisible --name '^Calmora$' | head -n1)" = "$window"
check "from the same address" test "$(wd exec 'return location.href')" = "$address"
check "as a new page" test "$(wd exec 'return window.__e2eMark ?? "new page"')" = "new page"
check "the crash is logged once" test "$(grep -c "its page's web process" "$log")" = 1

for _ in $(seq 100); do second=$(web_process); [[ -n $second && $second != "$first" ]] && break; sleep 0.2; done
kill -KILL "$second"
check "a second crash soon after closes the window" wait_for_log "window main: its page's web process crashed again; closing the window"

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
