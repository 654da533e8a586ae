#!/usr/bin/env bash
# The dashboard driven as a user drives it, through WebDriver: pausing the whole schedule, editing
# a break's interval, switching a break off and on, the break editor's refusals, closing its
# dialog, adding a break and deleting one; each change is looked for on the page and in the store
# file. How a test drives a page: tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/editor_dialog.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
# One break, "Test Break" (id e2e-break, every 60 minutes), ten minutes away.
e2e_prepare_store 600 '{"displayTarget": "primary"}'

e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "a WebDriver session attaches to the running app" wd attach 30
check "the session switches to the main window" wd switch main

countdown='.next-break__countdown'
card() { echo "[data-break-id=\"$1\"]"; }

text_matches() { [[ $(wd text "$1") =~ $2 ]]; }
# The word beside a card's switch, as written (the page shows it in capitals).
state_of() { wd exec 'return document.querySelector(arguments[0]).textContent' "$(card "$1") .break-card__state"; }
state_is() { [[ $(state_of "$1") == "$2" ]]; }

check "the dashboard shows the next break" wd wait-text '.next-break__name' "Test Break" 20
check "its countdown reads minutes and seconds, ten minutes away or less" text_matches "$countdown" '^(09|10):[0-5][0-9]$'
# The countdown's line has a fixed size (so that a tick repaints it alone): its text must fit.
countdown_fits() {
  [[ $(wd exec 'const line = document.querySelector(arguments[0]);
return line.scrollHeight <= line.clientHeight && line.scrollWidth <= line.clientWidth' "$countdown") == true ]]
}
check "the countdown's text fits its line" countdown_fits

# The sidebar's logo is drawn from a copy at the size of its square, not from the 1024-pixel file,
# and the copy shows the picture: its middle is opaque.
logo_state() {
  wd exec 'const logo = document.querySelector(".app-shell__logo");
const side = logo.getBoundingClientRect().width;
if (!logo.complete || logo.naturalWidth === 0 || getComputedStyle(logo).visibility !== "visible") return "not shown";
if (logo.naturalWidth < side || logo.naturalWidth > Math.ceil(side * Math.max(devicePixelRatio, 2)))
  return `drawn from ${logo.naturalWidth} pixels for a ${side}-pixel square`;
const canvas = document.createElement("canvas");
canvas.width = logo.naturalWidth;
canvas.height = logo.naturalHeight;
const context = canvas.getContext("2d");
context.drawImage(logo, 0, 0);
const middle = context.getImageData(logo.naturalWidth / 2, logo.naturalHeight / 2, 1, 1).data;
return middle[3] === 255 ? "a copy at its size" : `its middle is see-through (${middle.join(", ")})`'
}
logo_is_a_copy() { [[ $(logo_state) == "a copy at its size" ]]; }
check "the sidebar's logo is a copy at the size of its square" e2e_wait_until 10 logo_is_a_copy
[[ $(logo_state) == "a copy at its size" ]] || echo "#   the logo: $(logo_state)"

# Pause All: the countdown gives way to "PAUSED" and the break's name goes; Resume brings both back.
check "\"Pause All\" pauses" wd click-text "Pause All"
check "the countdown reads PAUSED" wd wait-text "$countdown" "PAUSED"
check "the button reads \"Resume\"" wd wait-text '.dashboard__actions button' "Resume"
check "while paused the next break's name is not shown" test "$(wd exec 'return document.querySelector(".next-break__name") === null')" = true
check "\"Resume\" resumes" wd click-text "Resume"
check "the countdown is back in minutes and seconds" e2e_wait_until 10 text_matches "$countdown" '^(0[0-9]|10):[0-5][0-9]$'
check "the next break's name is back" wd wait-text '.next-break__name' "Test Break"
check "the button reads \"Pause All\" again" wd wait-text '.dashboard__actions button' "Pause All"

# Editing the interval: a fresh interval starts, so the countdown jumps from under ten minutes up
# to the new thirty.
check "the card's \"Edit\" opens the edit dialog" wd click "$(card e2e-break) button[title=Edit]"
check "the dialog is \"Edit Break\"" e2e_wait_until 10 dialog_is "Edit Break"
check "the form holds the break's interval" value_is "Interval (minutes)" 60
check "the submit button reads \"Save Changes\"" wd wait-text '[role=dialog] button[type=submit]' "Save Changes"
check "the interval can be retyped" retype "Interval (minutes)" 30
check "\"Save Changes\" saves" submit
check "the edit dialog closes" e2e_wait_until 10 dialog_is none
check "the card reads every 30 minutes" wd wait-text "$(card e2e-break) .break-card__summary" "Every 30m • 20s"
check "the store holds the new interval" e2e_wait_until 10 stored_is e2e-break intervalMinutes 30
check "the countdown restarts at the new interval" e2e_wait_until 10 text_matches "$countdown" '^(2[0-9]:[0-5][0-9]|30:00)$'

# The card's switch: "Off" and disabled in the store, then "On" again.
switch="$(card e2e-break) [role=switch]"
check "the switch is named by its break" test "$(wd exec 'return document.getElementById(document.querySelector(arguments[0]).getAttribute("aria-labelledby")).textContent' "$switch")" = "Test Break"
check "the switch is on at first" test "$(wd attr "$switch" aria-checked)" = true
check "clicking the switch turns the break off" wd click "$switch"
check "the card reads \"Off\"" e2e_wait_until 10 state_is e2e-break Off
check "the switch shows off" test "$(wd attr "$switch" aria-checked)" = false
check "the store has the break disabled" e2e_wait_until 10 stored_is e2e-break enabled false
check "with no break on, nothing is scheduled" wd wait-text '.next-break__none' "No active breaks scheduled."
check "and the countdown reads --:--" wd wait-text "$countdown" "--:--"
check "clicking the switch again turns it on" wd click "$switch"
check "the card reads \"On\"" e2e_wait_until 10 state_is e2e-break On
check "the store has the break enabled" e2e_wait_until 10 stored_is e2e-break enabled true
check "the countdown is back" e2e_wait_until 10 text_matches "$countdown" '^[0-9]{2}:[0-5][0-9]$'

# The editor's refusals: the exact messages, the dialog stays, nothing is stored.
before=$(stored_breaks)
check "\"Add Break\" opens the add dialog" wd click-text "Add Break"
check "the dialog is \"Add New Break\"" e2e_wait_until 10 dialog_is "Add New Break"
check "a name of spaces can be typed" retype "Break Name" "   "
check "the interval can be emptied" retype "Interval (minutes)" "{Backspace}"
check "the emptied interval field reads 0" value_is "Interval (minutes)" 0
check "Enter in the name field submits" wd keys "$(field "Break Name")" "{Enter}"
check "a blank name is refused with \"Name is required\"" e2e_wait_until 10 message_is "Break Name" "Name is required"
check "a zero interval is refused with \"Must be greater than 0\"" message_is "Interval (minutes)" "Must be greater than 0"
check "the duration has no message" message_is "Duration (seconds)" none
check "a name can be given" retype "Break Name" Hydrate
check "the submit button submits" submit
check "the name's message is gone" e2e_wait_until 10 message_is "Break Name" none
check "the zero interval is still refused" message_is "Interval (minutes)" "Must be greater than 0"
check "the dialog stays open" dialog_is "Add New Break"
check "nothing was stored" test "$(stored_breaks)" = "$before"

# A click on the backdrop beside the panel leaves the dialog open with what was typed.
beside=$(wd exec 'const panel = document.querySelector(".dialog__panel").getBoundingClientRect();
const points = [[panel.left / 2, innerHeight / 2], [innerWidth / 2, panel.top / 2], [innerWidth / 2, (panel.bottom + innerHeight) / 2]];
const point = points.map((p) => p.map(Math.floor)).find(([x, y]) => document.elementFromPoint(x, y)?.classList.contains("dialog__backdrop"));
return point ? point.join(" ") : "none"')
check "beside the panel lies the backdrop ($beside)" test "$beside" != none
check "a click there goes through" wd click-at $beside
check "the dialog stays open" dialog_is "Add New Break"
check "the form keeps what was typed" value_is "Break Name" Hydrate

# Escape closes the dialog whichever field has the focus; the form starts afresh next time.
# (The editor holds no drop-down list, so Escape over an open one cannot be tried here.)
escape_closes() {
  local label=$1
  dialog_is none && { wd click-text "Add Break" && e2e_wait_until 10 dialog_is "Add New Break" || return 1; }
  if [[ $label == "Start Time" ]]; then open_advanced_settings || return 1; fi
  local input
  input=$(field "$label")
  wd click "$input" && [[ $(wd exec 'return document.activeElement === document.querySelector(arguments[0])' "$input") == true ]] &&
    wd press "{Escape}" && e2e_wait_until 10 dialog_is none
}
for label in "Break Name" "Interval (minutes)" "Start Time"; do
  check "Escape in \"$label\" closes the dialog" escape_closes "$label"
done
check "the add dialog opens again" wd click-text "Add Break"
check "with a fresh, empty form" e2e_wait_until 10 value_is "Break Name" ""
check "nothing was stored by the closed dialogs" test "$(stored_breaks)" = "$before"

# Adding a break: it appears last in the list and in the store, in the store's layout.
fill_new_break() {
  retype "Break Name" Hydrate && retype "Description (Optional)" "Drink a glass of water" &&
    wd click '[role=dialog] button[aria-label=Users]' && retype "Interval (minutes)" 25 && retype "Duration (seconds)" 90
}
check "name, description, icon, interval and duration can be given" fill_new_break
check "the chosen icon shows pressed" test "$(wd attr '[role=dialog] button[aria-label=Users]' aria-pressed)" = true
check "\"Add Break\" in the dialog adds" submit
check "the add dialog closes" e2e_wait_until 10 dialog_is none
check "the new card is last in the list" wd wait-text '.dashboard__grid > :last-child .break-card__name' "Hydrate"
id=$(wd attr '.dashboard__grid > :last-child' data-break-id)
check "its summary reads \"Every 25m • 1m 30s\"" wd wait-text "$(card "$id") .break-card__summary" "Every 25m • 1m 30s"
check "the store file has the store's layout" e2e_wait_until 10 python3 "$E2E_LIB/store_layout.py" "$store"
added_record() {
  python3 - "$store" "$id" <<'PY'
import json, re, sys
breaks = json.load(open(sys.argv[1]))["calmora_breaks_v1"]
expected = {
    "id": sys.argv[2], "name": "Hydrate", "description": "Drink a glass of water", "icon": "Users",
    "enabled": True, "intervalMinutes": 25, "durationSeconds": 90, "skipAfterSeconds": 60,
    "soundEnabled": True, "activeDays": [1, 2, 3, 4, 5], "startTime": "09:00", "endTime": "17:00",
}
uuid4 = re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", sys.argv[2])
sys.exit(0 if uuid4 and len(breaks) == 2 and breaks[0]["id"] == "e2e-break" and breaks[1] == expected else 1)
PY
}
check "the store holds the new break last, with a random id ($id)" e2e_wait_until 10 added_record

# Deleting asks first: Cancel keeps the break, Delete removes it from the list and the store.
check "the card's \"Delete\" asks for confirmation" wd click "$(card "$id") button[title=Delete]"
check "the dialog is \"Delete Schedule\"" e2e_wait_until 10 dialog_is "Delete Schedule"
check "it names the break" wd wait-text '[role=dialog] strong' "Hydrate"
check "\"Cancel\" closes it" wd click-text "Cancel"
check "the confirmation closes" e2e_wait_until 10 dialog_is none
check "the break is still listed" wd wait-text "$(card "$id") .break-card__name" "Hydrate"
check "and still stored" test "$(stored "$id" name)" = '"Hydrate"'
check "\"Delete\" asks again" wd click "$(card "$id") button[title=Delete]"
check "the confirmation is open" e2e_wait_until 10 dialog_is "Delete Schedule"
check "its \"Delete\" deletes" wd click-text "Delete"
check "the confirmation closes" e2e_wait_until 10 dialog_is none
check "the card is gone" test "$(wd exec 'return document.querySelector(arguments[0]) === null' "$(card "$id")")" = true
check "the break is gone from the store" e2e_wait_until 10 stored_is "$id" name absent
check "the other break stays" stored_is e2e-break name '"Test Break"'

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
