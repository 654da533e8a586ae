#!/usr/bin/env bash
# The main window's keys, pressed as a person presses them (XTEST, to the focused window): Ctrl+,
# opens Settings, Ctrl+W closes the window by the close rule (hidden while the tray icon is on),
# Ctrl+Q quits with 0 as the tray's "Quit" does. And the window's size between runs: resized, it
# opens at that size at the next start; a remembered size larger than the screen is fitted to it.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=1280x800x24 e2e_start_desktop
size_file=$HOME/.local/state/app.calmora.Calmora/main-window-size

e2e_prepare_store 3600
e2e_start_webdriver
e2e_start_calmora
main=$(e2e_wait_window '^Calmora$' 30 | head -n1)
check "the main window opens" test -n "$main"
check "a WebDriver session attaches" wd attach 30
check "on the dashboard" wd wait-text '[data-testid="pause-toggle"]' "Pause All"
press() { xdotool windowactivate --sync "$main" >/dev/null 2>&1; xdotool key --clearmodifiers "$1"; }
heading_is() { [[ $(wd exec 'return document.querySelector("h1")?.textContent ?? ""') == "$1" ]]; }

press ctrl+comma
check "Ctrl+, opens Settings" e2e_wait_until 10 heading_is Settings

# Resized by the person (here through the window manager), the size is kept for the next run.
xdotool windowsize "$main" 1000 700
size_kept() { [[ $(cat "$size_file" 2>/dev/null) == "1000x700" ]]; }
check "a new size is kept in the state folder" e2e_wait_until 10 size_kept

press ctrl+w
check "Ctrl+W hides the window while the tray icon is on" e2e_wait_no_window '^Calmora$' 10
check "and Calmora keeps running" kill -0 "$CALMORA_PID"

# A second start hands over: the running one shows its window again.
"$E2E_BUILD/calmora" >>"$E2E_TMP/calmora.log" 2>&1
main=$(e2e_wait_window '^Calmora$' 20 | head -n1)
check "the window is back" test -n "$main"
press ctrl+q
e2e_wait_exit "$CALMORA_PID" 20
check "Ctrl+Q quits with 0 ($E2E_EXIT_CODE)" test "$E2E_EXIT_CODE" = 0

size_of() { xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry:/ {print $2}'; }
e2e_start_calmora
main=$(e2e_wait_window '^Calmora$' 30 | head -n1)
opens_at() { [[ $(size_of "$main") == "$1" ]]; }
check "the next start opens at the kept size" e2e_wait_until 10 opens_at 1000x700
e2e_stop_calmora

# A size from a larger monitor is fitted into this screen's work area.
printf '4000x3000\n' > "$size_file"
e2e_start_calmora
main=$(e2e_wait_window '^Calmora$' 30 | head -n1)
fits() {
  local size; size=$(size_of "$main")
  [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] && ((BASH_REMATCH[1] <= 1280 && BASH_REMATCH[2] <= 800 && BASH_REMATCH[1] >= 640))
}
check "a kept size larger than the screen is fitted to it" e2e_wait_until 10 fits
e2e_stop_calmora
e2e_finish
