"""Writes a store file with one break that comes due a few seconds from now.

Usage: prepare_store.py FILE DUE_IN_SECONDS [settings JSON to overlay] [extra break fields JSON]
"""
import json
import sys
import time

path, due_in = sys.argv[1], float(sys.argv[2])
settings = {
    "displayTarget": "all",
    "soundEnabled": False,
    "workingHours": {"activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00", "timezone": "UTC"},
}
if len(sys.argv) > 3:
    settings.update(json.loads(sys.argv[3]))
definition = {
    "id": "e2e-break",
    "name": "Test Break",
    "description": "Stand up and look out of the window.",
    "icon": "Eye",
    "enabled": True,
    "intervalMinutes": 60,
    "durationSeconds": 20,
    "skipAfterSeconds": 10,
    "soundEnabled": True,
    "activeDays": [0, 1, 2, 3, 4, 5, 6],
    "startTime": "00:00",
    "endTime": "24:00",
}
if len(sys.argv) > 4:
    definition.update(json.loads(sys.argv[4]))
store = {
    "calmora_global_settings_v1": settings,
    "calmora_breaks_v1": [definition],
    "calmora_schedule_state_v1": {
        "nextTriggerTimes": {"e2e-break": int(time.time() * 1000 + due_in * 1000)},
        "activeBreakSession": None,
    },
}
with open(path, "w", encoding="utf-8") as file:
    json.dump(store, file, indent=2)
