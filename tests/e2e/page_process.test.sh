#!/usr/bin/env bash
# A break window whose web process dies loads its page again, with the same break and times, and
# says so once in the log. If the page dies again soon after, the window is closed; the
# scheduler then opens the break window anew, as for any break window closed before its lock.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
e2e_prepare_store 3 '{"displayTarget": "primary", "startMinimized": true}' \
  '{"durationSeconds": 600, "skipAfterSeconds": 500}'
log=$E2E_TMP/calmora.log

e2e_start_webdriver
e2e_start_calmora
window=$(e2e_wait_window '^Break Time$' 30 | head -n1)
wd attach 30 && wd switch break_window_0 || { echo "not ok - no WebDriver session"; e2e_finish; }
wd wait-text '.break-view__name' "Test Break" 20
address=$(wd exec 'return location.href')
wd exec 'window.__e2eMark = "old page"; return true' >/dev/null

# The process name is cut to 15 characters, so the command line is matched.
web_process() { pgrep -P "$(e2e_ui_pid)" -f '/WebKitWebProcess ' | head -n1; }
wait_for_log() {
  for _ in $(seq 100); do grep -q "$1" "$log" && return 0; sleep 0.2; done
  return 1
}
first=$(web_process)
check "the break window's web process is found" test -n "$first"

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
check "the web process starts without the window server's GL switches" web_process_without_our_switches

kill -KILL "$first"
check "the crash is logged for the break window" \
  wait_for_log "window break_window_0: its page's web process crashed; loading the page again"
# WebKit ends a WebDriver session whose page's process died: a test attaches anew.
shows_break() { wd attach 30 && wd switch break_window_0 && wd wait-text '.break-view__name' "Test Break" 30; }
check "the break view is back" shows_break
check "in the same window" test "$(xdotool search --onlyvisible --name '^Break Time$')" = "$window"
check "from the same address, so with the same times" test "$(wd exec 'return location.href')" = "$address"
check "as a new page" test "$(wd exec 'return window.__e2eMark ?? "new page"')" = "new page"
check "the crash is logged once" test "$(grep -c "its page's web process" "$log")" = 1

for _ in $(seq 100); do second=$(web_process); [[ -n $second && $second != "$first" ]] && break; sleep 0.2; done
kill -KILL "$second"
check "a second crash soon after closes the window" wait_for_log "window break_window_0: its page's web process crashed again; closing the window"
reopened() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Break Time$' 2>/dev/null | head -n1)
    [[ -n $id && $id != "$window" ]] && return 0
    sleep 0.2
  done
  return 1
}
check "the scheduler opens the break window anew" reopened
check "it shows the break" shows_break
check "with the same times" test "$(wd exec 'return location.href')" = "$address"

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
