#!/usr/bin/env bash
# The history end to end: a break skipped and one taken show up in "This Week" on the dashboard,
# stay there across a kill of the core, never touch the store file, and come out of "Export
# History…" as CSV in the file the desktop's save dialog (a file chooser portal) picked.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
history_file="$(dirname "$store")/calmora_history.jsonl"
exported="$E2E_TMP/exported history.csv"
asked="$E2E_TMP/save-dialogs.log"
# The save dialog starts in the documents folder that the user's folders name.
documents="$HOME/Papers"
mkdir -p "$documents"
echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$XDG_CONFIG_HOME/user-dirs.dirs"

portal_running() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null | grep -q true
}
/usr/bin/python3 "$E2E_LIB/fake_file_chooser.py" "$exported" "$asked" &
e2e_track $!
check "the file chooser portal runs" e2e_wait_until 10 portal_running

break_windows() { e2e_visible_count '^Break Time$'; }
no_break_window() { [[ $(break_windows) -eq 0 ]]; }
a_break_window() { [[ $(break_windows) -ge 1 ]]; }
outcomes() { python3 -c 'import json,sys; print(" ".join(json.loads(l)["outcome"] for l in open(sys.argv[1])))' "$history_file" 2>/dev/null; }
outcomes_are() { [[ $(outcomes) == "$1" ]]; }
store_keys() { python3 -c 'import json,sys; print(" ".join(sorted(json.load(open(sys.argv[1])))))' "$store"; }

# A break skipped at once (no skip lock) ...
e2e_start_webdriver
e2e_prepare_store 3 '{"displayTarget": "primary"}' '{"durationSeconds": 60, "skipAfterSeconds": 0}'
keys_before=$(store_keys)
e2e_start_calmora
check "the first break comes" e2e_wait_until 60 a_break_window
check "\"Skip Break\" is pressed" e2e_atspi press 'push button' 'Skip Break' 30
check "the break window goes" e2e_wait_until 10 no_break_window
check "the skip is in the history" e2e_wait_until 5 outcomes_are "skipped"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

# ... and one that runs to its end.
e2e_prepare_store 3 '{"displayTarget": "primary"}' '{"durationSeconds": 3, "skipAfterSeconds": 3}'
e2e_start_calmora
check "the second break comes" e2e_wait_until 30 a_break_window
check "it ends by itself" e2e_wait_until 20 no_break_window
check "the taken break follows the skip in the history" e2e_wait_until 5 outcomes_are "skipped taken"

e2e_window_shown '^Calmora$' 30
check "attached" wd attach 30
wd switch main >/dev/null
check "This Week counts today's two breaks" wd wait-text '[data-testid="week-today"]' "1 of 2 breaks taken today" 20
today_row() {
  wd exec 'const rows = [...document.querySelectorAll("[data-testid=week-table] tbody tr")];
           const last = rows[rows.length - 1];
           return last ? [...last.children].map((cell) => cell.textContent).slice(1).join(" ") : "";'
}
check "the table for screen readers gives today 1 taken and 1 skipped" test "$(today_row)" = "1 1"
[[ -n ${E2E_SCREENSHOT:-} ]] && wd screenshot "$E2E_SCREENSHOT"

# A kill loses nothing that was written.
ui_pid=$(e2e_ui_pid)
kill -9 "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 5
# Only this test's window server, and only while that PID is still it.
[[ -n $ui_pid && $(ps -o comm= -p "$ui_pid" 2>/dev/null) == calmora-ui ]] && kill -9 "$ui_pid"
check "no main window is left before the restart" e2e_wait_no_window '^Calmora$' 10
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "attached after the kill" wd attach 30
wd switch main >/dev/null
check "This Week shows the same after a kill and a restart" wd wait-text '[data-testid="week-today"]' "1 of 2 breaks taken today" 20

# The export goes where the dialog says.
check "to the settings" wd click-name "Settings"
check "Export History… asks the dialog and saves" wd click-name "Export History…"
today=$(date -u +%F)
check "the export says it is done and where" \
  wd wait-text '.settings-history__note' "History exported to $exported." 20
check "the dialog offered a dated name in the documents folder" \
  grep -qx "Export History|calmora-history-$today.csv|$documents" "$asked"
csv_has() { grep -q "^$today,[0-9][0-9]:[0-9][0-9],Test Break,$1"$'\r'"\$" "$exported"; }
check "the CSV starts with its header" test "$(head -n1 "$exported" | tr -d '\r')" = "date,time,break,outcome"
check "the CSV holds the skipped break" csv_has skipped
check "the CSV holds the taken break" csv_has taken
check "the store file keeps its own keys" test "$(store_keys)" = "$keys_before"
check "the history is the user's alone" test "$(stat -c %a "$history_file")" = 600

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
