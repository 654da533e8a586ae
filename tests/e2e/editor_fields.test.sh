#!/usr/bin/env bash
# The break editor's number and time fields typed key by key in the engine, as a user types
# them (WebDriver sends one key event per character): the field keeps the text as typed, with
# the caret where the user types; the record takes the integer the text starts with; negatives
# are taken as typed and refused on submit where they must be; a time field with a part cleared
# shows it cleared and keeps the last whole time. Each is looked for on the page and in the store file.
source "$(dirname "$0")/lib/session.sh"
source "$(dirname "$0")/lib/editor_dialog.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
e2e_prepare_store 600 '{"displayTarget": "primary"}'

e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "a WebDriver session attaches to the running app" wd attach 30
check "the session switches to the main window" wd switch main
check "the dashboard shows the prepared break" wd wait-text '.next-break__name' "Test Break" 20

# What field $1 reads while it has the focus, as the user sees it while typing.
focused_value_is() {
  [[ $(wd exec 'const input = document.querySelector(arguments[0]);
return document.activeElement === input ? input.value : "not focused"' "$(field "$1")") == "$2" ]]
}
# The typed fields of the stored break with id $1, as JSON.
typed_fields() {
  python3 -c 'import json, sys
found = [b for b in json.load(open(sys.argv[1]))["calmora_breaks_v1"] if b["id"] == sys.argv[2]]
fields = ("intervalMinutes", "durationSeconds", "skipAfterSeconds", "startTime", "endTime")
print(json.dumps({key: found[0].get(key) for key in fields}) if found else "absent")' "$store" "$1"
}
typed_fields_are() { [[ $(typed_fields "$1") == "$2" ]]; }
check "\"Add Break\" opens the add dialog for typed numbers" wd click-text "Add Break"
check "the dialog is \"Add New Break\"" e2e_wait_until 10 dialog_is "Add New Break"
check "a name is given" retype "Break Name" Stretch
check "\"2.9\" is typed into the interval" retype "Interval (minutes)" 2.9
check "the interval reads \"2.9\" as typed" focused_value_is "Interval (minutes)" 2.9
check "\"1.5\" is typed into the duration" retype "Duration (seconds)" 1.5
check "the duration reads \"1.5\" as typed" focused_value_is "Duration (seconds)" 1.5
check "\"Advanced Settings\" opens the section" open_advanced_settings
check "\"-5\" is typed into the skip lock" retype "Skip Lock (seconds)" -5
check "the skip lock reads \"-5\" as typed" focused_value_is "Skip Lock (seconds)" -5
check "one Backspace clears a part of the start time" wd keys "$(field "Start Time")" "{Backspace}"
check "the start time field shows its hours cleared" focused_value_is "Start Time" "--:00"
check "another field is clicked" wd click "$(field "Skip Lock (seconds)")"
check "the start time left shows the last whole time again" value_is "Start Time" 09:00
check "the form with typed fractions submits" submit
check "the add dialog closes" e2e_wait_until 10 dialog_is none
check "the new card is last in the list" wd wait-text '.dashboard__grid > :last-child .break-card__name' "Stretch"
id=$(wd attr '.dashboard__grid > :last-child' data-break-id)
expected='{"intervalMinutes": 2, "durationSeconds": 1, "skipAfterSeconds": -5, "startTime": "09:00", "endTime": "17:00"}'
check "the store holds interval 2, duration 1, skip lock -5 and the last whole start time" \
  e2e_wait_until 10 typed_fields_are "$id" "$expected"
typed_fields_are "$id" "$expected" || echo "#   stored: $(typed_fields "$id")"

before=$(stored_breaks)
check "\"Add Break\" opens the add dialog for typed negatives" wd click-text "Add Break"
check "the dialog is \"Add New Break\"" e2e_wait_until 10 dialog_is "Add New Break"
check "a name is given" retype "Break Name" Negative
check "\"-3\" is typed into the interval" retype "Interval (minutes)" -3
check "the interval reads \"-3\"" focused_value_is "Interval (minutes)" -3
check "\"-3\" is typed into the duration" retype "Duration (seconds)" -3
check "the duration reads \"-3\"" focused_value_is "Duration (seconds)" -3
check "the submit button submits" submit
check "a negative interval is refused with \"Must be greater than 0\"" e2e_wait_until 10 message_is "Interval (minutes)" "Must be greater than 0"
check "a negative duration is refused with \"Must be greater than 0\"" message_is "Duration (seconds)" "Must be greater than 0"
check "the dialog stays open" dialog_is "Add New Break"
check "nothing was stored" test "$(stored_breaks)" = "$before"
# An emptied field shows 0, selected, so the next key replaces it rather than following it.
check "the interval can be emptied" retype "Interval (minutes)" "{Backspace}"
check "the emptied interval reads 0" focused_value_is "Interval (minutes)" 0
check "a key typed next replaces the 0" wd keys "$(field "Interval (minutes)")" 7
check "the interval reads \"7\"" focused_value_is "Interval (minutes)" 7
check "a duration is given" retype "Duration (seconds)" 30
check "the corrected form submits" submit
check "the add dialog closes" e2e_wait_until 10 dialog_is none
check "the new card is last in the list" wd wait-text '.dashboard__grid > :last-child .break-card__name' "Negative"
id=$(wd attr '.dashboard__grid > :last-child' data-break-id)
check "the store holds the interval 7" e2e_wait_until 10 stored_is "$id" intervalMinutes 7

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
