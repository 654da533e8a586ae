#!/usr/bin/env bash
# The settings view driven through WebDriver on two monitors: opening it stores the first
# monitor's name; each control changes exactly its own field in the store file; "Choose Monitor"
# follows a monitor taken away and plugged in while the view is open; "Sound Effects" off hides
# its block and on shows the stored sound again; "Launch at Startup" writes and removes the
# autostart entry. How a test drives a page: tests/e2e/README.md.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop 2
store=$(e2e_store_file)
e2e_prepare_store 600 '{"displayTarget": "primary", "soundEnabled": true, "soundType": "chime", "soundVolume": 40,
  "launchAtStartup": false, "idleEnabled": true, "idleThresholdMinutes": 10}'

e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30

python3 - "$store" "$E2E_LIB" "$XDG_CONFIG_HOME/autostart/app.calmora.Calmora.desktop" "$E2E_BUILD/calmora" <<'PY'
import json, os, subprocess, sys, time
sys.path.insert(0, sys.argv[2])
from webdriver import Keys, Session

store_path, entry_path, calmora_path = sys.argv[1], sys.argv[3], os.path.realpath(sys.argv[4])
failures = 0

def check(description, condition):
    global failures
    print(("ok - " if condition else "not ok - ") + description, flush=True)
    failures += 0 if condition else 1

def settings():
    with open(store_path) as file:
        return json.load(file)["calmora_global_settings_v1"]

def wait(condition, timeout=10):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if condition():
                return True
        except (OSError, ValueError, KeyError):
            pass  # the store is being replaced, or not written yet
        time.sleep(0.1)
    return False

def differences(before, after):
    return {key for key in set(before) | set(after) if before.get(key) != after.get(key)}

def changes_only(action, description, expected):
    """Runs action and checks that the stored settings change in exactly the fields of expected,
    to exactly its values (a field of workingHours is named "workingHours.<field>")."""
    before = settings()
    action()
    def flat(record):
        out = {k: v for k, v in record.items() if k != "workingHours"}
        out.update({"workingHours." + k: v for k, v in record.get("workingHours", {}).items()})
        return out
    def landed():
        after = flat(settings())
        return all(after.get(k) == v for k, v in expected.items())
    ok = wait(landed)
    changed = differences(flat(before), flat(settings()))
    check(f"{description}: stores {expected}" + ("" if ok else f" (stored {flat(settings())})"), ok)
    check(f"{description}: changes no other field (changed: {sorted(changed)})", changed == set(expected))

page = Session.attach(timeout=30)
page.switch_to_label("main")

def selector(label):
    """A CSS selector for the control a <label> with this text is for."""
    return "#" + page.execute(
        'const l = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === arguments[0]);'
        'return l ? CSS.escape(l.htmlFor) : "no-such-control"', label)

def control(label):
    return page.find_css(selector(label))

def shows(label):
    """What the control labelled so reads, whether or not it is scrolled into view."""
    return page.execute('return document.querySelector(arguments[0]).textContent', selector(label))

def switch(label):
    return control(label)

def choose(label, option_text):
    control(label).click()
    # The list scrolls: the option is brought into view as a user would scroll to it.
    page.wait_for(lambda: page.execute(
        'const option = [...document.querySelectorAll("[role=option]")].find((o) => o.textContent.trim() === arguments[0]);'
        'option?.scrollIntoView({block: "nearest"}); return option !== undefined', option_text))
    page.find_text(option_text).click()

def retype(label, text):
    field = control(label)
    # WebKit's driver drops what follows a released modifier in the same command: two commands.
    field.send_keys(Keys.CONTROL + "a")
    field.send_keys(text)

monitors = page.execute('return window.webkit.messageHandlers.calmora.postMessage({op: "displays.list", args: {}})')
names = [m.get("name") or f"Monitor {i + 1}" for i, m in enumerate(monitors)]
check(f"the core reports two displays ({names})", len(names) == 2)

check("no monitor is stored at first", "selectedMonitorName" not in settings())
page.find_name("Settings").click()
check("the sidebar's Settings opens the settings view",
      page.wait_for(lambda: page.find_css(".settings-view__title").text == "Settings"))
check("opening the view stores the first monitor's name", wait(lambda: settings().get("selectedMonitorName") == names[0]))

# The switches, each by the label of its row.
for label, field in [("Start Minimized", "startMinimized"), ("Show System Tray Icon", "showSystemTrayIcon"),
                     ("Fullscreen Break Mode", "fullscreenBreakMode"), ("Reduced Motion", "reducedMotion"),
                     ("Enable Idle Detection", "idleEnabled")]:
    was = settings()[field]
    changes_only(lambda: switch(label).click(), f'"{label}" clicked', {field: not was})
    check(f'"{label}" shows its new state', switch(label).attribute("aria-checked") == str(not was).lower())
    changes_only(lambda: switch(label).click(), f'"{label}" clicked again', {field: was})

# Launch at Startup registers this very program and unregisters it.
changes_only(lambda: switch("Launch at Startup").click(), '"Launch at Startup" on', {"launchAtStartup": True})
check("the autostart entry is written", wait(lambda: os.path.exists(entry_path)))
entry = open(entry_path).read() if os.path.exists(entry_path) else ""
# The path alone, quoted as desktop entries allow.
check(f"it starts {calmora_path}", f"Exec={calmora_path}\n" in entry or f'Exec="{calmora_path}"\n' in entry)
changes_only(lambda: switch("Launch at Startup").click(), '"Launch at Startup" off', {"launchAtStartup": False})
check("the autostart entry is removed", wait(lambda: not os.path.exists(entry_path)))

# Sound: the type, the volume slider writing every step, and the block hidden while off.
changes_only(lambda: choose("Sound Type", "Digital Alert"), '"Digital Alert" chosen', {"soundType": "digital"})
volume = page.find_css('input[type="range"]')
changes_only(lambda: volume.send_keys(Keys.expand("{Right}")), "one step right on the volume", {"soundVolume": 41})
changes_only(lambda: volume.send_keys(Keys.expand("{Right}{Right}")), "two more steps", {"soundVolume": 43})
check("the volume's label follows", page.wait_for(lambda: page.find_text("Volume (43%)")))
changes_only(lambda: switch("Sound Effects").click(), '"Sound Effects" off', {"soundEnabled": False})
check("the sound block is hidden", page.wait_for(lambda: page.execute('return document.querySelector("[data-testid=sound-settings]") === null')))
changes_only(lambda: switch("Sound Effects").click(), '"Sound Effects" on', {"soundEnabled": True})
check("the block shows the stored sound type again", page.wait_for(lambda: shows("Sound Type") == "Digital Alert"))
check("and the stored volume", page.wait_for(lambda: page.find_text("Volume (43%)")))

# Number fields with their parsing rules.
changes_only(lambda: retype("Default Skip Lock (Seconds)", "45"), "45 as the default skip lock", {"defaultSkipLockDuration": 45})
changes_only(lambda: retype("Idle Threshold (Minutes)", "75"), "75 as the idle threshold", {"idleThresholdMinutes": 75})
changes_only(lambda: retype("Idle Threshold (Minutes)", "0"), "0 as the idle threshold", {"idleThresholdMinutes": 5})
changes_only(lambda: choose("Behavior After Idle", "Pause Calmora"), '"Pause Calmora" after idle', {"idleBehavior": "pause"})

# Working hours: a day button, the times and the zone.
days = settings()["workingHours"]["activeDays"]
changes_only(lambda: page.find_css('button[aria-label="Monday"]').click(), "Monday switched off",
             {"workingHours.activeDays": [d for d in days if d != 1]})
check("the Monday button shows it is off", page.find_css('button[aria-label="Monday"]').attribute("aria-pressed") == "false")
changes_only(lambda: page.find_css('button[aria-label="Monday"]').click(), "Monday switched on again",
             {"workingHours.activeDays": sorted(days)})
# Each zone reads with its distance from UTC, which depends on the date: "Europe/Berlin (UTC+01:00)".
control("Time Zone").click()
berlin = page.wait_for(lambda: page.execute(
    'const o = [...document.querySelectorAll("[role=option]")].find((o) => o.textContent.trim().startsWith("Europe/Berlin (UTC"));'
    'return o ? o.textContent.trim() : null'))
control("Time Zone").click()
changes_only(lambda: choose("Time Zone", berlin), '"Europe/Berlin" chosen', {"workingHours.timezone": "Europe/Berlin"})
start = control("Start Time")
changes_only(lambda: start.send_keys("08:15"), "08:15 typed as the start time", {"workingHours.startTime": "08:15"})

# The display: the target, then a monitor of the two.
changes_only(lambda: choose("Target Display", "Selected Display"), '"Selected Display" chosen', {"displayTarget": "selected"})
second = f"{names[1]} ({monitors[1]['width']}x{monitors[1]['height']})"
changes_only(lambda: choose("Choose Monitor", second), "the second monitor chosen", {"selectedMonitorName": names[1]})

# A monitor taken away and plugged in again while the view is open: "Choose Monitor" follows.
def monitor_options():
    """The options "Choose Monitor" offers, read from its opened list, which is closed again."""
    control("Choose Monitor").click()
    page.wait_for(lambda: page.execute('return document.querySelector("[role=listbox]") !== null'))
    options = page.execute('return [...document.querySelectorAll("[role=option]")].map((o) => o.textContent.trim())')
    page.press(Keys.ESCAPE)
    page.wait_for(lambda: page.execute('return document.querySelector("[role=listbox]") === null'))
    return options

def offers(expected):
    return wait(lambda: monitor_options() == expected, 15)

first = f"{names[0]} ({monitors[0]['width']}x{monitors[0]['height']})"
check('"Choose Monitor" offers both monitors', offers([first, second]))
subprocess.run(["xrandr", "--output", names[1], "--off"], check=True)
check(f'{names[1]} taken away: "Choose Monitor" offers {names[0]} alone', offers([first]))
subprocess.run(["xrandr", "--output", names[1], "--mode", "1920x1080", "--right-of", names[0]], check=True)
check(f'{names[1]} plugged in again: "Choose Monitor" offers it too', offers([first, second]))

changes_only(lambda: choose("Target Display", "All Displays"), '"All Displays" chosen', {"displayTarget": "all"})
check('"Choose Monitor" is gone', page.execute('return [...document.querySelectorAll("label")].every((l) => l.textContent.trim() !== "Choose Monitor")'))

# Appearance is the window's own: it changes the page, not the store.
changes_only(lambda: page.find_text("Dark").click(), '"Dark" chosen', {})
check("the page turns dark", page.wait_for(lambda: page.execute('return document.documentElement.classList.contains("dark")')))
page.find_text("Light").click()
check("and light again", page.wait_for(lambda: not page.execute('return document.documentElement.classList.contains("dark")')))

sys.exit(1 if failures else 0)
PY
check "the settings view changes each setting in the store file" test $? -eq 0

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
