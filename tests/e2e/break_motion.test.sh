#!/usr/bin/env bash
# The break window's motion as the screen shows it: the badge pulses in held steps of opacity
# down to half and back, and the bar's fill moves on; "Reduced Motion" stops the pulse while the
# fill still steps. The badge and the bar are found by the heading and the progress bar that a
# screen reader finds (AT-SPI), their pixels read from the screen.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=1920x1080x24 e2e_start_desktop
probe() { /usr/bin/python3 "$E2E_LIB/screen_probe.py" "$@"; }

# Starts calmora with a break due at once and waits for its window; $1 is reducedMotion.
open_break() {
  e2e_prepare_store 3 "{\"displayTarget\": \"primary\", \"startMinimized\": true, \"reducedMotion\": $1}" \
    '{"durationSeconds": 600, "skipAfterSeconds": 500}'
  e2e_start_calmora
  e2e_window_shown '^Break Time$' 30 && e2e_atspi wait heading "Test Break" 30 && sleep 1
}

close_break() {
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 10
}

# The darkest grey of the icon (the badge's middle, just above the heading and its gap) every
# 50 ms over a whole 2-second cycle, one value a line.
badge_levels() {
  local x y width height
  read -r x y width height <<<"$(e2e_atspi extents heading "Test Break")"
  probe darkest $((x + width / 2 - 32)) $((y - 24 - 24 - 64)) 64 64 2.1
}

# The fill's length in pixels now and two seconds later.
fill_lengths() {
  local x y width height before
  read -r x y width height <<<"$(e2e_atspi extents 'progress bar' 'Break progress')"
  before=$(probe dark-run "$x" $((y + height / 2)) "$width")
  sleep 2.1
  echo "$before $(probe dark-run "$x" $((y + height / 2)) "$width")"
}

check "a break window opens with the pulse" open_break false
levels=$(badge_levels)
distinct=$(sort -u <<<"$levels" | wc -l)
check "the badge's opacity moves over a cycle ($distinct levels)" test "$distinct" -ge 8
# The icon's stroke (#171717) at full opacity is near black; at half it is a mid grey.
check "from full ($(sort -n <<<"$levels" | head -n1))" test "$(sort -n <<<"$levels" | head -n1)" -le 40
check "down to half ($(sort -n <<<"$levels" | tail -n1))" test "$(sort -n <<<"$levels" | tail -n1)" -ge 120
read -r before after <<<"$(fill_lengths)"
check "the fill moves on ($before to $after px)" test "$after" -gt "$before"
close_break

check "a break window opens with reduced motion" open_break true
check "its badge stays at full opacity" test "$(sort -u <<<"$(badge_levels)" | wc -l)" = 1
read -r before after <<<"$(fill_lengths)"
check "the fill moves on all the same ($before to $after px)" test "$after" -gt "$before"
close_break
e2e_finish
