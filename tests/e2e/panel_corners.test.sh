#!/usr/bin/env bash
# The tray panel's corners on X11. Without a compositing manager (openbox alone) a window's
# clear pixels come out black, so the panel fills its window: square corners, every pixel its
# own. With one (xcompmgr, where installed) the rounded corners show what lies below; when it ends
# while the panel is open, the corners turn square rather than black.
# E2E_KEEP=1 keeps the screenshots in the test's folder (or in E2E_SHOTS).
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=1280x800x24 e2e_start_desktop

open_panel() { e2e_sni_activate 640 12 && e2e_window_shown '^Calmora Tray$' 10; }
# The colour of the screen's pixel $1 pixels in from the panel's top-left corner, as "R G B".
corner_colour() {
  local panel x y
  panel=$(xdotool search --onlyvisible --name '^Calmora Tray$' | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  x=$((X + $1)) y=$((Y + $1))
  import -window root -crop "1x1+$x+$y" +repage -depth 8 txt:- 2>/dev/null |
    awk 'NR == 2 {gsub(/[()]/, "", $2); split($2, c, ","); print int(c[1]), int(c[2]), int(c[3])}'
}
# Black, as an unpainted pixel of a window comes out where nothing composes the screen.
is_black() { local r g b; read -r r g b <<<"$(corner_colour 1)"; ((r + g + b < 10)); }
# Light: what lies below the panel (the grey desktop), not the panel's near-black.
is_light() { local r g b; read -r r g b <<<"$(corner_colour 1)"; ((r + g + b > 200)); }
opaque_class() { [[ $(wd switch tray && wd exec 'return document.documentElement.classList.contains("opaque-window")') == *"$1"* ]]; }
shoot() { [[ -n ${E2E_KEEP:-} ]] && import -window root "${E2E_SHOTS:-$E2E_TMP}/$1.png"; return 0; }

xsetroot -solid '#a0a0a0'
e2e_prepare_store 3600
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "the tray icon registers" e2e_wait_until 20 e2e_sni_registered
check "a WebDriver session attaches" wd attach 30
check "the panel opens" open_panel
check "the page knows that nothing composes the screen" e2e_wait_until 10 opaque_class true
sleep 0.5
shoot no-compositor
not_black() { ! is_black; }
check "its corner is the panel's, not black" not_black

e2e_stop_calmora

if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  compositor=$!
  e2e_track $compositor
  sleep 1
  e2e_start_calmora
  e2e_window_shown '^Calmora$' 30
  check "with a compositing manager: the tray icon registers" e2e_wait_until 20 e2e_sni_registered
  check "a WebDriver session attaches again" wd attach 30
  check "the panel opens" open_panel
  check "the page knows that the screen is composited" e2e_wait_until 10 opaque_class false
  sleep 0.5
  shoot compositor
  check "the rounded corner shows the desktop below" e2e_wait_until 5 is_light
  # The compositing manager ends while the panel is open: the corners turn square, not black.
  kill "$compositor"
  check "its end is heard" e2e_wait_until 10 opaque_class true
  sleep 0.5
  shoot compositor-ended
  check "the corner is the panel's again, not black" e2e_wait_until 5 not_black
  e2e_stop_calmora
else
  echo "ok - # SKIP xcompmgr is not installed"
fi
e2e_finish
