#!/usr/bin/env bash
# axe-core, the accessibility engine, run inside the real pages (WebKitGTK through WebDriver) on
# every view and dialog of the main window in the light and the dark theme and on the tray panel:
# it must find no violation of the WCAG 2.1 A and AA rules nor of its best practices. axe-core
# comes from the page's npm packages. The break window, drawn natively, is read over AT-SPI
# before and after its skip lock.
# How a test drives a page: tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
axe=$E2E_ROOT/page/node_modules/axe-core/axe.min.js
if [[ ! -f $axe ]]; then
  echo "not ok - axe-core is missing: run npm ci in page/ ($axe)"
  exit 1
fi
E2E_SCREEN=1920x1080x24 e2e_start_desktop
store=$(e2e_store_file)

registered() { e2e_sni_registered; }
click_icon() { e2e_sni_activate 1000 12; }

# Every block of the settings view on show: sounds, idle detection and the monitor choice.
e2e_prepare_store 3600 '{"soundEnabled": true, "idleEnabled": true, "displayTarget": "selected"}'
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "the tray icon registers" e2e_wait_until 20 registered

python3 - "$E2E_LIB" "$axe" main <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from accessibility import Audit
from webdriver import Keys

audit = Audit(sys.argv[2])
page = audit.page
page.switch_to_label("main")

def go(view):
    # The first time, the page may still be drawing its sidebar.
    page.wait_for(lambda: page.find_name(view)).click()
    heading = "Settings" if view == "Settings" else "Break Schedule"
    page.wait_for(lambda: page.find_text(heading))

def open_dialog(click, title):
    click()
    page.wait_for(lambda: page.find_css('[role="dialog"]'))
    return title

def close_dialog():
    page.press(Keys.ESCAPE)
    page.wait_for(lambda: not page.find_all_css('[role="dialog"]'))

for theme in ("Light", "Dark"):
    go("Settings")
    page.find_text(theme).click()
    page.wait_for(lambda: page.execute("return document.documentElement.classList.contains(arguments[0])", theme.lower()))
    audit.scan(f"the settings view ({theme})")
    page.find_css('[role="combobox"][aria-describedby]').click()  # the time zones
    page.wait_for(lambda: page.find_css('[role="listbox"]'))
    audit.scan(f"the settings view with the time zones open ({theme})")
    page.press(Keys.ESCAPE)

    go("Dashboard")
    audit.scan(f"the dashboard ({theme})")
    open_dialog(lambda: page.find_css(".dashboard__actions .button--primary").click(), "Add New Break")
    audit.scan(f"the add dialog ({theme})")
    # In a short window the button may lie under the dialog's fixed bar until scrolled to.
    page.execute('document.querySelector(".break-form__advanced-toggle").scrollIntoView({block: "center"})')
    page.find_css(".break-form__advanced-toggle").click()
    name = page.find_css('[role="dialog"] input')
    name.send_keys(Keys.CONTROL + "a")
    name.send_keys(Keys.BACKSPACE)
    # A window that ends before it starts, typed as a user types it: digits fill the hours, then
    # the minutes.
    for label, digits in (("Start Time", "1800"), ("End Time", "0900")):
        page.execute('const label = [...document.querySelectorAll("[role=dialog] label")]'
                     '  .find((l) => l.textContent.trim() === arguments[0]);'
                     'document.getElementById(label.htmlFor).focus();', label)
        page.type_keys(digits)
    page.find_css('[role="dialog"] button[type="submit"]').click()
    page.wait_for(lambda: page.find_all_css('[role="dialog"] [aria-invalid="true"]'))
    audit.scan(f"the add dialog refusing a submit, with its messages ({theme})")
    close_dialog()
    open_dialog(lambda: page.find_css('.break-card button[title="Edit"]').click(), "Edit Break")
    audit.scan(f"the edit dialog ({theme})")
    close_dialog()
    open_dialog(lambda: page.find_css('.break-card button[title="Delete"]').click(), "Delete Schedule")
    audit.scan(f"the delete dialog ({theme})")
    close_dialog()

# Last, the empty schedule: the one break deleted.
page.find_css('.break-card button[title="Delete"]').click()
page.wait_for(lambda: page.find_css('[role="dialog"]'))
page.find_css('[role="dialog"] .dashboard__delete-button').click()
page.wait_for(lambda: page.find_text("No breaks yet. Add one to start your routine."))
audit.scan("the empty dashboard (Dark)")
go("Settings")
page.find_text("Light").click()
go("Dashboard")
audit.scan("the empty dashboard (Light)")
sys.exit(audit.finish())
PY
check "the main window's views and dialogs have no violations" test $? -eq 0

tray_shown() { [[ $(e2e_visible_count '^Calmora Tray$') -eq 1 ]]; }
check "a click on the icon opens the tray panel" eval 'click_icon && e2e_wait_until 10 tray_shown'
python3 - "$E2E_LIB" "$axe" tray <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from accessibility import Audit
audit = Audit(sys.argv[2])
audit.page.switch_to_label("tray")
audit.scan("the tray panel")
sys.exit(audit.finish())
PY
check "the tray panel has no violations" test $? -eq 0
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10

# A break that comes due at once, with a lock of a few seconds.
e2e_prepare_store 1 '{}' '{"durationSeconds": 90, "skipAfterSeconds": 20}'
e2e_start_calmora
check "the break window opens" e2e_window_shown '^Break Time$' 30
# The break window is drawn natively: what a screen reader finds in it, over AT-SPI.
check "its countdown is a timer" e2e_atspi wait timer 'Time left' 15
check "which reads the time left" bash -c "[[ \$(/usr/bin/python3 '$E2E_LIB/atspi.py' text timer 'Time left') =~ ^0[01]:[0-9][0-9]\$ ]]"
check "its progress bar is named and has a value" e2e_atspi value 'progress bar' 'Break progress'
check "the heading names the break" e2e_atspi wait heading 'Test Break'
check "during the lock the skip text is there" e2e_atspi wait label 'Skip in 1s' 30
check "after it the button, by its name" e2e_atspi wait 'push button' 'Skip Break' 10
check "and the skip text is gone" e2e_atspi gone label 'Skip in 1s' 5

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
