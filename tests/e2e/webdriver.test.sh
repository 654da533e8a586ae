#!/usr/bin/env bash
# WebDriver drives the real app: the test starts calmora (which starts calmora-ui), attaches to
# the main window's page, reads the countdown and pauses the schedule with "Pause All". How a
# test drives a page: tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
e2e_prepare_store 600 '{"displayTarget": "primary"}'

e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "a WebDriver session attaches to the running app" wd attach 30
check "the session can switch to the main window by its label" wd switch main
check "the main window shows the next break" wd wait-text '[data-testid="next-break"]' "Test Break"
countdown=$(wd text '[data-testid="countdown"]')
# Ten minutes away when the store was written: 09:xx by now.
check "the countdown reads minutes and seconds ($countdown)" test -n "$(grep -E '^(09|10):[0-5][0-9]$' <<<"$countdown")"
check "the pause button is named \"Pause All\"" test "$(wd text '[data-testid="pause-toggle"]')" = "Pause All"
check "clicking \"Pause All\" by its text works" wd click-text "Pause All"
check "the button turns into \"Resume\"" wd wait-text '[data-testid="pause-toggle"]' "Resume"
check "the countdown says the schedule is paused" wd wait-text '[data-testid="countdown"]' "PAUSED"
# A script may await a promise: here the core's own answer through the page's bridge.
paused=$(wd exec 'return window.webkit.messageHandlers.calmora.postMessage({op: "scheduler.status", args: {}}).then((status) => status.isPaused)')
check "the core reports the schedule paused ($paused)" test "$paused" = true
check "\"Resume\", found by its accessible name, resumes" wd click-name "Resume"
check "the button reads \"Pause All\" again" wd wait-text '[data-testid="pause-toggle"]' "Pause All"
check "Enter on the focused button pauses again" wd keys '[data-testid="pause-toggle"]' "{Enter}"
check "the button reads \"Resume\" again" wd wait-text '[data-testid="pause-toggle"]' "Resume"
wd screenshot "$E2E_TMP/main.png"
check "a screenshot of the page is a PNG" test "$(head -c 4 "$E2E_TMP/main.png" | tail -c 3)" = PNG
[[ -n ${E2E_SCREENSHOT:-} ]] && cp "$E2E_TMP/main.png" "$E2E_SCREENSHOT"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
