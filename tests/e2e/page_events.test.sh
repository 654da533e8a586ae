#!/usr/bin/env bash
# An event that the core sends while a window's page is still loading is held by the window
# server and delivered once the page can hear it: the page shows the state of that moment. A
# stand-in core (lib/fake_core.py) sends the event right after creating the window and answers
# every call with an error, so the event is the only way the page can learn the status.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
e2e_start_webdriver

python3 - "$E2E_BUILD/calmora-ui" "$E2E_LIB" <<'PY'
import sys, threading
sys.path.insert(0, sys.argv[2])
from fake_core import FakeCore
from webdriver import Session, WebDriverError

held_break = {
    "id": "held", "name": "Held Break", "description": "", "icon": "Eye", "enabled": True,
    "intervalMinutes": 60, "durationSeconds": 20, "skipAfterSeconds": 10, "soundEnabled": False,
    "activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00",
}
status = {"nextBreak": held_break, "nextBreakAt": None, "remainingSeconds": 754, "activeBreak": None,
          "isPaused": False, "isIdle": False, "pauseExpiration": None}

core = FakeCore(sys.argv[1])
core.create_window(1, "main", "/")
core.emit("scheduler-status", {"status": status})
calls = []
def answer(op, args):
    calls.append(op)
    return False, "not here"
done = threading.Event()
serving = threading.Thread(target=core.serve, args=(120, answer), kwargs={"stop": done})
serving.start()

failures = 0
def check(description, condition):
    global failures
    print(("ok - " if condition else "not ok - ") + description, flush=True)
    failures += 0 if condition else 1

def eventually(condition, timeout=10):
    try:
        return page.wait_for(condition, timeout)
    except WebDriverError:
        return False

def toggle_reads(text):
    return eventually(lambda: page.find_css('[data-testid="pause-toggle"]').text == text)

try:
    page = Session.attach(timeout=30)
    page.switch_to_label("main")
    # The countdown is drawn whatever the page knows; "Pause All" is not while it knows of no
    # switched-on break, which is all it knows here until the held event arrives.
    page.wait_for(lambda: page.find_css('[data-testid="countdown"]'), 20)
    check("the page shows the break named in the early event",
          eventually(lambda: page.find_css('[data-testid="next-break"]').text == "Held Break"))
    check("and the countdown it reported",
          eventually(lambda: page.find_css('[data-testid="countdown"]').text == "12:34"))
    check("the page's own calls got nothing to learn it from", "scheduler.status" in calls)
    # Events after the load arrive as before.
    core.emit("scheduler-status", {"status": dict(status, isPaused=True)})
    check("a later event reaches the loaded page", toggle_reads("Resume"))
except Exception as error:
    check(f"the page could be driven ({error})", False)
done.set()
serving.join()
check("the window server ends with 0", core.quit() == 0)
sys.exit(1 if failures else 0)
PY
status=$?
((status == 0)) || E2E_FAILURES=1
e2e_finish
