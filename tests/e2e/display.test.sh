#!/usr/bin/env bash
# The display and the window server: without a display or without calmora-ui, calmora ends at
# once with 101 and says why; a window server that keeps dying is started again ever more slowly;
# when the X server goes away calmora saves its store and ends with 0 and one log line.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
log=$E2E_TMP/calmora.log
bin=$E2E_TMP/bin
mkdir -p "$bin"
cp "$E2E_BUILD/calmora" "$bin/calmora"

# No display at all.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$E2E_BUILD/calmora" >"$E2E_TMP/no-display.log" 2>&1
code=$?
check "without a display calmora ends with 101 ($code)" test "$code" -eq 101
check "and says that no display can be opened" grep -q 'calmora cannot start: no display can be opened' "$E2E_TMP/no-display.log"
check "in one line" test "$(wc -l < "$E2E_TMP/no-display.log")" -eq 1

e2e_start_desktop

# A copy of calmora with no calmora-ui beside it.
timeout 10 "$bin/calmora" >"$E2E_TMP/no-server.log" 2>&1
code=$?
check "without calmora-ui calmora ends with 101 ($code)" test "$code" -eq 101
check "and names the missing window server" grep -q "calmora cannot start: the window server $bin/calmora-ui is missing" "$E2E_TMP/no-server.log"

# A window server that dies at once, every time: started again at once, then after 1, 2, 4 …
# seconds.
cat > "$bin/calmora-ui" <<SCRIPT
#!/bin/sh
date +%s%3N >> "$E2E_TMP/server-starts"
exit 1
SCRIPT
chmod +x "$bin/calmora-ui"
"$bin/calmora" >>"$log" 2>&1 &
CALMORA_PID=$!
e2e_track "$CALMORA_PID"
sleep 8  # the stretch over which the starts are counted
starts=$(wc -l < "$E2E_TMP/server-starts")
# At 0, 0, 1, 3 and 7 s; one started every second would make 8 or more.
check "a dying window server is started ever more slowly ($starts starts in 8 s)" test "$starts" -ge 4 -a "$starts" -le 6
check "only the first failure is logged" test "$(grep -c 'the window server has gone' "$log")" -eq 1
check "calmora keeps running meanwhile" kill -0 "$CALMORA_PID"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "and ends with 0 on SIGTERM" test "$E2E_EXIT_CODE" = 0

# The X server goes away under a running calmora with its main window open.
store=$(e2e_store_file)
rm -f "$store"
: > "$log"
e2e_start_calmora
check "the main window appears" e2e_window_shown '^Calmora$' 30
ui_pid=$(e2e_ui_pid)
check "the window server runs with the main window" test -n "$ui_pid"
lines_before=$(wc -l < "$log")
kill -TERM "$E2E_X_PID"
e2e_wait_exit "$CALMORA_PID" 15
check "losing the X server ends calmora with 0 ($E2E_EXIT_CODE)" test "$E2E_EXIT_CODE" = 0
# Our own lines carry their level first; WebKit's helpers may add lines of their own.
new_lines=$(tail -n +"$((lines_before + 1))" "$log" | grep -E '^(DEBUG|INFO|WARN|ERROR) ')
check "with one log line: $(echo "$new_lines" | head -n3 | tr '\n' '|')" \
  test "$new_lines" = "INFO the display has gone; Calmora saves its data and ends"
check "the store is written" python3 "$(dirname "$0")/lib/store_layout.py" "$store"
check "the window server has ended too" e2e_wait_until 10 e2e_process_gone "$ui_pid"

e2e_finish
