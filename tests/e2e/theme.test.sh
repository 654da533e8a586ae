#!/usr/bin/env bash
# prefers-color-scheme in the pages tells the desktop's choice: the GTK settings where no desktop
# portal answers, the portal's color-scheme where one does, followed live as it changes.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
e2e_prepare_store 600 '{"displayTarget": "primary"}'
e2e_start_webdriver
gtk_settings() { mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"; printf '[Settings]\n%s\n' "$1" > "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"; }
page_is_dark() { wd exec 'return matchMedia("(prefers-color-scheme: dark)").matches'; }
dark_becomes() {  # waits for the page's media query to say $1
  for _ in $(seq 50); do [[ $(page_is_dark) == "$1" ]] && return 0; sleep 0.2; done
  return 1
}
start_app() {
  e2e_start_calmora
  e2e_window_shown '^Calmora$' 30 && wd attach 30 && wd switch main
}
stop_app() { kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10; }
portal_running() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null | grep -q true
}
start_portal() {
  /usr/bin/python3 "$E2E_LIB/fake_portal.py" "$@" &
  PORTAL_PID=$!
  e2e_track "$PORTAL_PID"
  for _ in $(seq 50); do portal_running && return 0; sleep 0.1; done
  return 1
}
set_portal() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method app.calmora.TestPortal.SetColorScheme "$1" >/dev/null
}

# The colour near the main window's bottom right-hand corner, where only the page's background
# is, sampled a few times over the first half second after the window appears, while its page
# loads and draws its first frames.
early_colours() {
  local window
  window=$(xdotool search --onlyvisible --name '^Calmora$' | head -n1)
  for _ in 1 2 3 4 5; do
    import -window "$window" -gravity SouthEast -crop 1x1+12+12 +repage txt:- 2>/dev/null | awk 'NR == 2 {print $3}'
    sleep 0.05
  done
}
# Samples are 8 or 16 bits a channel. The page's light background is #FDFDFD.
light() { grep -qiE '^#(FF|FD){3}$|^#(FFFF|FDFD){3}$' <<<"$1"; }
never_light() { grep -q '^#' <<<"$1" && ! light "$1"; }

# No portal: the GTK settings decide.
gtk_settings "gtk-application-prefer-dark-theme=1"
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
colours=$(early_colours)
check "on a dark desktop the main window never shows light colours while its page loads ($(echo $colours))" never_light "$colours"
wd attach 30 && wd switch main
check "without a portal, GTK's prefer-dark setting makes the page dark" dark_becomes true
stop_app
gtk_settings "gtk-theme-name=Adwaita"
start_app
check "a light GTK theme keeps it light" dark_becomes false
stop_app

# A portal: its choice wins over the GTK theme, live.
gtk_settings "gtk-theme-name=Adwaita-dark"
start_portal 2
start_app
check "the portal's light choice beats a dark GTK theme" dark_becomes false
set_portal 1
check "switching the desktop to dark turns the open page dark" dark_becomes true
set_portal 2
check "and back to light" dark_becomes false
set_portal 0
check "no preference leaves it to the GTK theme (dark)" dark_becomes true
set_portal 2
kill "$PORTAL_PID"; wait "$PORTAL_PID" 2>/dev/null
check "when the portal goes, the GTK theme decides again" dark_becomes true
start_portal 2 --legacy
check "an older portal (Read only) that appears later is read too" dark_becomes false
stop_app
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
