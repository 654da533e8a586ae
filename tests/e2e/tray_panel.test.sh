#!/usr/bin/env bash
# The tray panel driven through WebDriver: "Pause for 1 hour" hides it and pauses the schedule
# (the panel then offers "Resume Schedule" and the dashboard reads PAUSED); "Settings" brings the
# main window forward; the panel hides when another window takes the focus, and Alt+F4 hides it
# without destroying it; "Quit" during a break
# ends Calmora with 0, clears the break and keeps the due times. How a test drives a page:
# tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=1920x1080x24 e2e_start_desktop
store=$(e2e_store_file)

registered() { e2e_sni_registered; }
click_icon() { e2e_sni_activate 1000 12; }
tray_shown() { [[ $(e2e_visible_count '^Calmora Tray$') -eq 1 ]]; }
tray_hidden() { [[ $(e2e_visible_count '^Calmora Tray$') -eq 0 ]]; }
open_panel() { click_icon && e2e_wait_until 10 tray_shown && wd switch tray; }
panel_offers() { wd exec 'return [...document.querySelectorAll(".tray-view__button")].map((b) => b.textContent).join("|")'; }
panel_offers_is() { [[ $(panel_offers) == "$1" ]]; }
dashboard_reads() { wd switch main && wd wait-text "[data-testid=$1]" "$2"; }
stored() { python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["calmora_schedule_state_v1"][sys.argv[2]]))' "$store" "$1"; }

# The main window open, one break ten minutes away.
e2e_prepare_store 600
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "the tray icon registers" e2e_wait_until 20 registered
check "a WebDriver session attaches" wd attach 30
check "a click on the icon opens the panel" open_panel
name_is() { [[ $(wd exec 'return document.querySelector(".tray-view__name").textContent') == "$1" ]]; }
check "the panel names the next break" e2e_wait_until 10 name_is "Test Break"
check "and says in how many minutes it comes" wd wait-text '[data-testid="tray-status"]' "10 min"
check "it offers the three pauses, Settings and Quit" \
  panel_offers_is "Pause for 30 minutes|Pause for 1 hour|Pause for today|Settings|Quit"

check "\"Pause for 1 hour\" is clicked" wd click-text "Pause for 1 hour"
check "the panel hides" e2e_wait_until 10 tray_hidden
check "the dashboard reads PAUSED" dashboard_reads countdown PAUSED
check "the panel opens again" open_panel
# The pause's end, an hour from the click, on the session's clock.
pause_end_shown() {
  local status; status=$(wd exec 'return document.querySelector("[data-testid=tray-status]").textContent')
  [[ $status =~ ^Paused\ until\ (tomorrow\ )?[0-2][0-9]:[0-5][0-9]$ ]]
}
check "and reads \"Paused until\" with the pause's end" e2e_wait_until 10 pause_end_shown
check "and offers \"Resume Schedule\" instead of the pauses" panel_offers_is "Resume Schedule|Settings|Quit"
check "\"Resume Schedule\" resumes" wd click-text "Resume Schedule"
check "the panel hides again" e2e_wait_until 10 tray_hidden
check "the dashboard offers \"Pause All\" again" dashboard_reads pause-toggle "Pause All"

# Another window taking the focus hides the panel.
check "the panel opens again" open_panel
xmessage -geometry +100+600 -title other "another window" &
e2e_track $!
other=$(e2e_wait_window '^other$' 10 | head -n1)
xdotool windowactivate --sync "$other" 2>/dev/null
check "the panel hides when another window takes the focus" e2e_wait_until 10 tray_hidden

# Alt+F4 on the panel (a real key, through the window manager) only hides it: the panel is made
# once, and the next click shows the same window again.
check "the panel opens again" open_panel
panel=$(xdotool search --onlyvisible --name '^Calmora Tray$' | head -n1)
panel_focused() { [[ $(xdotool getactivewindow 2>/dev/null) == "$panel" ]]; }
check "it has the focus" e2e_wait_until 10 panel_focused
wd exec 'window.__sameTrayPage = true' >/dev/null
xdotool key alt+F4
check "Alt+F4 hides the panel" e2e_wait_until 10 tray_hidden
check "the next click shows it again" open_panel
same_panel() { [[ $(xdotool search --onlyvisible --name '^Calmora Tray$' | head -n1) == "$panel" ]]; }
check "as the same window, not a new one" same_panel
same_page() { [[ $(wd switch tray && wd exec 'return window.__sameTrayPage === true') == *true ]]; }
check "with the same page in it" same_page
click_icon
e2e_wait_until 10 tray_hidden

# The focus the panel loses by being hidden must not hide it after the next click has shown it,
# however late its page hears of it: here its web process is held while the icon is clicked
# twice, and let go once the panel shows again.
check "the panel opens again" open_panel
web_processes=$(pgrep -P "$(e2e_ui_pid)" -f '/WebKitWebProcess ')
check "the panel's web process is found to hold up" test -n "$web_processes"
kill -STOP $web_processes
click_icon
check "a click on the icon hides the panel" e2e_wait_until 10 tray_hidden
click_icon
check "the next click shows it" e2e_wait_until 10 tray_shown
kill -CONT $web_processes
sleep 2
check "it stays shown once its page has heard of the first hiding" tray_shown
click_icon
check "a third click hides it" e2e_wait_until 10 tray_hidden

# "Settings" brings the main window forward after it was closed to the tray.
wmctrl -i -c "$(xdotool search --onlyvisible --name '^Calmora$' | head -n1)"
check "closing the main window hides it" e2e_wait_no_window '^Calmora$' 10
check "the panel opens" open_panel
check "\"Settings\" is clicked" wd click-text "Settings"
check "the main window is shown again" e2e_window_shown '^Calmora$' 10
check "and the panel hides" e2e_wait_until 10 tray_hidden
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

# A break on screen: "Quit" ends Calmora with 0; the break is cleared, its due time stays.
e2e_prepare_store 3 '{"startMinimized": true}' '{"skipAfterSeconds": 60, "durationSeconds": 120}'
e2e_start_calmora
check "the break window comes" e2e_window_shown '^Break Time$' 30
check "the tray icon registers again" e2e_wait_until 20 registered
# The break window is drawn natively: the panel is the first web window to attach to.
click_shows_panel() { click_icon && e2e_wait_until 10 tray_shown; }
check "a click on the icon opens the panel during the break" click_shows_panel
check "a WebDriver session attaches to the panel" wd attach 30
check "the panel is the page WebDriver drives" wd switch tray
check "\"Quit\" is clicked" wd click-text "Quit"
e2e_wait_exit "$CALMORA_PID" 15
check "Calmora ends with 0 ($E2E_EXIT_CODE)" test "$E2E_EXIT_CODE" = 0
check "no break session is left in the store" test "$(stored activeBreakSession)" = null
due_is_kept() { python3 -c 'import json, sys; sys.exit(0 if json.loads(sys.argv[1]).get("e2e-break", 0) > 0 else 1)' "$(stored nextTriggerTimes)"; }
check "the break's due time is kept" due_is_kept
check "no break window is left" e2e_wait_no_window '^Break Time$' 10
e2e_finish
