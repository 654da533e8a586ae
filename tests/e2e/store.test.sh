#!/usr/bin/env bash
# The store file after a first start: the preset breaks in order, written in the store's layout,
# no settings until the user changes one; a corrupt file is set aside, never lost.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
layout=$(dirname "$0")/lib/store_layout.py

e2e_start_calmora
e2e_window_shown '^Calmora$' 30
kill -TERM "$CALMORA_PID"
e2e_wait_exit "$CALMORA_PID" 10
check "SIGTERM ends calmora with 0" test "$E2E_EXIT_CODE" = 0
check "the store file exists after the first run" test -f "$store"
keys=$(python3 "$layout" "$store")
check "the store file has the store's layout" test $? -eq 0
check "no settings are stored before the first change" bash -c "[[ ' $keys ' != *' calmora_global_settings_v1 '* ]]"
presets_in_order() {
  python3 - "$store" "$E2E_ROOT/host/core/model/defaults.json" <<'PY'
import json, sys
stored = json.load(open(sys.argv[1]))["calmora_breaks_v1"]
presets = json.load(open(sys.argv[2]))["presets"]
sys.exit(0 if stored == presets else 1)
PY
}
check "the four presets are stored in order" presets_in_order

# A store file that is not JSON: Calmora starts with the defaults and keeps the old file aside.
printf '{"calmora_breaks_v1": [ {"id": "half' > "$store"
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
kill -TERM "$CALMORA_PID"
e2e_wait_exit "$CALMORA_PID" 10
aside=$(ls "$store".corrupt-* 2>/dev/null | head -n1)
check "a corrupt store file is set aside" test -n "$aside"
check "the set-aside file keeps the old bytes" grep -q '"half' "$aside"
check "the new store file is complete again" python3 "$layout" "$store"

# Wrong-typed values do not crash the core.
cat > "$store" <<'JSON'
{
  "calmora_breaks_v1": {"id": "not a list"},
  "calmora_global_settings_v1": {"soundVolume": "loud", "workingHours": 3, "idleThresholdMinutes": null},
  "calmora_schedule_state_v1": {"nextTriggerTimes": [1, 2], "activeBreakSession": "yes"}
}
JSON
e2e_start_calmora
check "a store with wrong-typed values starts" e2e_window_shown '^Calmora$' 30
check "and keeps running" kill -0 "$CALMORA_PID"
kill -TERM "$CALMORA_PID"
e2e_wait_exit "$CALMORA_PID" 10
check "and ends with 0" test "$E2E_EXIT_CODE" = 0

e2e_finish
