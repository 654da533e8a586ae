#!/usr/bin/env bash
# What a break window shows beyond the break, in the real window server: the break's idea under
# its description and the dark set while following a dark theme, neither by default (the light
# set even on a dark desktop); and on a low screen (800x600, and 1080p at scale 2) a long name
# and a long unbroken word leave the skip control on screen.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
shots=${E2E_SHOTS:-$E2E_TMP/shots}
mkdir -p "$shots"

# A desktop that prefers dark, told through the GTK settings (no portal runs here).
dark_desktop() {
  mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
  printf '[Settings]\ngtk-application-prefer-dark-theme=1\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
}
# Starts calmora with a break due at once and waits for its window; $1 overlays the settings,
# $2 the break.
open_break() {
  e2e_prepare_store 3 "{\"displayTarget\": \"primary\", \"startMinimized\": true $1}" "$2"
  e2e_start_calmora
  e2e_window_shown '^Break Time$' 30 && e2e_atspi wait heading "${3:-Test Break}" 30 && sleep 1.5
}
close_break() {
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 10
}
# The colour of the screen's top left-hand corner, where only the window's background is.
corner() { import -window root -crop 1x1+8+8 +repage txt:- 2>/dev/null | awk 'NR == 2 {print $3}'; }
light() { grep -qiE '^#(FDFDFD|FDFDFDFDFDFD)$' <<<"$1"; }
dark() { grep -qiE '^#(09090B|090909090B0B)$' <<<"$1"; }
# The labels shown besides the description and the lock's text: the idea, if any.
extra_labels() { e2e_atspi names label | grep -vxF -e "$1" | grep -v '^Skip in ' | grep -v '^$'; }
# Whether $1 is one of the ideas for eyes, as the core's table has them.
eyes_idea() {
  grep -qF "{IdeaKind::eyes, N_(\"$1\")}" "$E2E_ROOT/host/core/scheduler/break_ideas.cpp"
}
description='Stand up and look out of the window.'
short='{"durationSeconds": 600, "skipAfterSeconds": 500}'

E2E_SCREEN=1920x1080x24 e2e_start_desktop
dark_desktop
check "a break window opens with the defaults on a dark desktop" open_break '' "$short"
import -window root "$shots/defaults-dark-desktop.png"
colour=$(corner)
check "it shows the light set ($colour)" light "$colour"
check "and no idea" test -z "$(extra_labels "$description")"
close_break

check "a break window opens with ideas and the theme followed" \
  open_break ', "showBreakIdeas": true, "breakWindowsFollowTheme": true' "$short"
import -window root "$shots/ideas-dark.png"
colour=$(corner)
check "the system theme on a dark desktop shows the dark set ($colour)" dark "$colour"
idea=$(extra_labels "$description")
check "one idea for the eyes is shown ($idea)" eyes_idea "$idea"
read -r _ description_y _ description_height <<<"$(e2e_atspi extents label "$description")"
read -r _ idea_y _ _ <<<"$(e2e_atspi extents label "$idea")"
read -r _ countdown_y _ _ <<<"$(e2e_atspi extents timer 'Time left')"
check "under the description and above the countdown" \
  test "$idea_y" -ge $((description_y + description_height)) -a "$idea_y" -lt "$countdown_y"
close_break

rm -f "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
check "the theme followed on a light desktop keeps the light set" \
  open_break ', "breakWindowsFollowTheme": true' "$short"
colour=$(corner)
check "($colour)" light "$colour"
close_break
kill -TERM "$E2E_X_PID" 2>/dev/null
wait "$E2E_X_PID" 2>/dev/null

# A name and a description far too long for a low screen, one word longer than the column.
long_name='A really rather long break name that goes on and on for the sake of it'
long_break="{\"name\": \"$long_name\", \"description\": \"Supercalifragilisticexpialidociouslyunbreakablewordthatneverends and then some more words to make the description wrap over several lines of text.\", \"durationSeconds\": 600, \"skipAfterSeconds\": 0}"
# The Skip Break button lies wholly within a screen $1 high and $2 wide, in logical pixels.
skip_on_screen() {
  local x y width height
  read -r x y width height <<<"$(e2e_atspi extents 'push button' 'Skip Break' 10)"
  echo "Skip Break at $x,$y ${width}x$height" >&2
  [[ -n $height ]] && ((y >= 0 && x >= 0 && y + height <= $1 && x + width <= $2))
}

E2E_SCREEN=800x600x24 e2e_start_desktop
check "a long break opens on an 800x600 screen" open_break ', "showBreakIdeas": true' "$long_break" "$long_name"
import -window root "$shots/800x600-long.png"
check "its Skip Break button is on screen" skip_on_screen 600 800
close_break
kill -TERM "$E2E_X_PID" 2>/dev/null
wait "$E2E_X_PID" 2>/dev/null

# 1080p at scale 2: 960x540 logical pixels, dark this time.
E2E_SCREEN=1920x1080x24 e2e_start_desktop
dark_desktop
export GDK_SCALE=2
check "a long break opens at scale 2" \
  open_break ', "showBreakIdeas": true, "breakWindowsFollowTheme": true' "$long_break" "$long_name"
import -window root "$shots/scale2-long-dark.png"
check "its Skip Break button is on screen" skip_on_screen 540 960
close_break
unset GDK_SCALE
e2e_finish
