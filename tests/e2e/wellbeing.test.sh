#!/usr/bin/env bash
# GNOME's own break reminders: while `org.gnome.desktop.break-reminders` selects a break, the
# settings view says so in one line, and its button starts GNOME's Wellbeing panel with a fixed
# list of arguments. The schema here is the test's own, read through GSettings' memory backend,
# so no desktop setting is read or written; `gnome-control-center` is a stand-in that notes its
# arguments.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop

schemas=$E2E_TMP/schemas
mkdir -p "$schemas" "$E2E_TMP/bin"
cat >"$schemas/org.gnome.desktop.break-reminders.gschema.xml" <<'XML'
<schemalist>
  <schema id="org.gnome.desktop.break-reminders" path="/org/gnome/desktop/break-reminders/">
    <key name="selected-breaks" type="as"><default>['eyesight']</default></key>
  </schema>
</schemalist>
XML
glib-compile-schemas "$schemas"
started=$E2E_TMP/control-center-arguments
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' "$started" >"$E2E_TMP/bin/gnome-control-center"
chmod +x "$E2E_TMP/bin/gnome-control-center"
export GSETTINGS_SCHEMA_DIR=$schemas GSETTINGS_BACKEND=memory PATH=$E2E_TMP/bin:$PATH

e2e_prepare_store 600 '{"displayTarget": "primary"}'
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "a WebDriver session attaches" wd attach 30
wd switch main >/dev/null
check "the settings view opens" wd click-name "Settings"
check "it tells of GNOME's break reminders" wd wait-text '[role="note"] p' "GNOME's own break reminders are on as well." 10
[[ -n ${E2E_SHOTS:-} ]] && wd screenshot "$E2E_SHOTS/settings-wellbeing.png"
check "its button is clicked" wd click-name "Open Wellbeing Settings"
panel_started() { [[ -s $started ]]; }
check "GNOME's Wellbeing panel is started" e2e_wait_until 10 panel_started
# The stand-in notes every argument after its own name, one a line.
check "with the panel's name as its one argument" test "$(cat "$started" 2>/dev/null)" = "wellbeing"
e2e_stop_calmora
e2e_finish
