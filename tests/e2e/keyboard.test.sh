#!/usr/bin/env bash
# The main window from the keyboard alone: every step presses keys on whatever has the focus
# (Tab and Shift+Tab to move, Enter and Space to act, letters to type), and the test only reads
# the page and the store file. It adds a break, opens the settings, chooses a time zone by typing
# its first letters, switches the sounds off, and pauses and resumes the schedule.
# How a test drives a page: tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
store=$(e2e_store_file)
e2e_prepare_store 3600 '{"soundEnabled": true, "workingHours": {"activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00", "timezone": "UTC"}}'
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30

python3 - "$store" "$E2E_LIB" <<'PY'
import json, sys, time
sys.path.insert(0, sys.argv[2])
from webdriver import Keys, Session

store_path = sys.argv[1]
failures = 0

def check(description, condition):
    global failures
    print(("ok - " if condition else "not ok - ") + description, flush=True)
    failures += 0 if condition else 1
    return condition

def stored(key):
    with open(store_path) as file:
        return json.load(file)[key]

def eventually(condition, timeout=10):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if condition():
                return True
        except (OSError, ValueError, KeyError):
            pass  # the store is being replaced
        time.sleep(0.1)
    return False

page = Session.attach(timeout=30)
page.switch_to_label("main")
page.wait_for(lambda: page.find_text("Break Schedule"))

def focused_name():
    focused = page.focused()
    return focused and focused["name"]

def tab_to(name, back=False, limit=60):
    """Tab (or Shift+Tab) until the control named `name` has the focus."""
    for _ in range(limit):
        if back:
            page.press(Keys.SHIFT, Keys.TAB)
        else:
            page.press(Keys.TAB)
        if focused_name() == name:
            return True
    return False

def countdown():
    return page.execute('return document.querySelector("[data-testid=countdown]").textContent')

# A break, added from the dashboard.
check('Tab reaches "Add Break"', tab_to("Add Break"))
page.type_keys(Keys.ENTER)
check("Enter opens the add dialog", eventually(lambda: page.find_all_css('[role="dialog"]')))
check("the dialog's first field has the focus", focused_name() == "Break Name")
page.type_keys("Stretch", Keys.ENTER)
check("typing a name and Enter add the break",
      eventually(lambda: [b["name"] for b in stored("calmora_breaks_v1")] == ["Test Break", "Stretch"]))
check("the dialog closes", eventually(lambda: not page.find_all_css('[role="dialog"]')))
check('and gives the focus back to "Add Break"', focused_name() == "Add Break")

# The settings: a time zone by its first letters, then the sounds off.
check('Shift+Tab reaches the sidebar\'s "Settings"', tab_to("Settings", back=True))
page.type_keys(Keys.ENTER)
check("Enter opens the settings", eventually(lambda: page.find_text("Manage your Calmora preferences.")))
check('Tab reaches "Time Zone"', tab_to("Time Zone"))
page.type_keys("Europe/Berl")
active = lambda: page.execute('const id = document.activeElement.getAttribute("aria-activedescendant");'
                              'return id && document.getElementById(id).textContent')
check("typing its first letters opens the list at Europe/Berlin", eventually(lambda: (active() or "").startswith("Europe/Berlin (UTC"), 5))
page.type_keys(Keys.ENTER)
check("Enter chooses it", eventually(lambda: stored("calmora_global_settings_v1")["workingHours"]["timezone"] == "Europe/Berlin"))
check("the list closes and the focus stays on the field",
      not page.find_all_css('[role="listbox"]') and focused_name() == "Time Zone")
check('Shift+Tab reaches "Sound Effects"', tab_to("Sound Effects", back=True))
page.type_keys(Keys.SPACE)
check("Space switches the sounds off", eventually(lambda: stored("calmora_global_settings_v1")["soundEnabled"] is False))

# Pause and resume from the dashboard.
check('Shift+Tab reaches the sidebar\'s "Dashboard"', tab_to("Dashboard", back=True))
page.type_keys(Keys.ENTER)
check("Enter opens the dashboard", eventually(lambda: page.find_text("Break Schedule")))
check('Tab reaches "Pause All"', tab_to("Pause All"))
page.type_keys(Keys.ENTER)
check("Enter pauses", eventually(lambda: countdown() == "PAUSED"))
check('the focus stays on the button, now "Resume"', focused_name() == "Resume")
page.type_keys(Keys.ENTER)
check("Enter resumes", eventually(lambda: countdown() not in ("PAUSED", "--:--")))
check('the focus stays on the button, "Pause All" again', focused_name() == "Pause All")

sys.exit(1 if failures else 0)
PY
check "the main window works from the keyboard alone" test $? -eq 0

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
