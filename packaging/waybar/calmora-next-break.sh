#!/bin/sh
# Calmora's next break for a waybar "custom" module: it prints the text, the tooltip and the CSS
# class on three lines, as waybar reads a module's plain output. It reads the running Calmora's
# Scheduler interface on the session bus (see the README); where Calmora is not running it says so.
set -u

property() {
  busctl --user get-property app.calmora.Calmora /app/calmora/Calmora app.calmora.Calmora.Scheduler "$1" \
    2>/dev/null | sed 's/^[a-z] //; s/^"//; s/"$//'
}

show() { printf '%s\n%s\n%s\n' "$1" "$2" "$3"; }

due=$(property NextBreakDue)
if [ -z "$due" ]; then
  show "Calmora is not running" "" stopped
  exit 0
fi
active=$(property ActiveBreakName)
name=$(property NextBreakName)
if [ -n "$active" ]; then
  show "$active now" "A break is on screen" break
elif [ "$(property Paused)" = true ]; then
  ends=$(property PauseEnds)
  if [ "$ends" != 0 ]; then
    show "Paused until $(date -d "@$ends" +%H:%M)" "Breaks are paused" paused
  else
    show "Paused" "Breaks are paused until you resume them" paused
  fi
elif [ "$due" = 0 ] || [ -z "$name" ]; then
  show "No break scheduled" "" none
else
  minutes=$(((due - $(date +%s) + 59) / 60))
  [ "$minutes" -lt 0 ] && minutes=0
  show "$name in $minutes min" "$name at $(date -d "@$due" +%H:%M)" counting
fi
