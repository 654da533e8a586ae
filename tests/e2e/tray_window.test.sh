#!/usr/bin/env bash
# The window options the tray panel uses: no frame, an RGBA visual (transparent where the screen
# composes windows), above other windows, out of the task bar, pager and switcher, a fixed size,
# placed and moved in physical pixels on a scaled desktop, and a focus-lost event when another
# window takes the focus. A stand-in core (lib/fake_core.py) asks for the windows.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop

python3 - "$E2E_BUILD/calmora-ui" "$E2E_LIB" <<'PY'
import os, re, subprocess, sys, time
sys.path.insert(0, sys.argv[2])
from fake_core import FakeCore

failures = 0
def check(description, condition):
    global failures
    print(("ok - " if condition else "not ok - ") + description, flush=True)
    failures += 0 if condition else 1

def run(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout

def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        core.serve(0.2, lambda op, args: (False, "not here"))
    return None

def geometry(window):
    text = run("xdotool", "getwindowgeometry", window)
    position = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    return (tuple(map(int, position.groups())) if position else None, tuple(map(int, size.groups())) if size else None)

# Two physical pixels to each logical one.
core = FakeCore(sys.argv[1], env=dict(os.environ, GDK_SCALE="2"))
core.create_window(1, "tray", "/?window=tray", title="Calmora Tray", width=260, height=340, decorations=False,
                   transparent=True, always_on_top=True, skip_taskbar=True, resizable=False,
                   x=600, y=40, position_unit="physical")
panel = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Calmora Tray$").split()[:1])
check("the panel is shown", panel is not None)
panel = panel[0] if panel else "0"
wait_for(lambda: geometry(panel)[0] == (600, 40), 5)

states = run("xprop", "-id", panel, "_NET_WM_STATE")
check("it stays above other windows", "_NET_WM_STATE_ABOVE" in states)
check("it is left out of the task bar and window switchers", "_NET_WM_STATE_SKIP_TASKBAR" in states)
check("and out of the pager", "_NET_WM_STATE_SKIP_PAGER" in states)
motif = run("xprop", "-id", panel, "_MOTIF_WM_HINTS")
check(f"it has no frame or title bar ({motif.strip()})", re.search(r"= 0x2, 0x0,", motif) is not None)
hints = run("xprop", "-id", panel, "WM_NORMAL_HINTS")
check("it cannot be resized (minimum size = maximum size = 520 by 680)",
      "minimum size: 520 by 680" in hints and "maximum size: 520 by 680" in hints)
check("it has a visual with an alpha channel", "Depth: 32" in run("xwininfo", "-id", panel))
check(f"it sits at the physical position asked for ({geometry(panel)})", geometry(panel) == ((600, 40), (520, 680)))

core.send({"type": "move_window", "window_id": 1, "x": 100, "y": 60})
check("moving takes physical pixels too", wait_for(lambda: geometry(panel)[0] == (100, 60), 10) is not None)

core.create_window(2, "main", "/", title="Other Window", focused=False)
other = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Other Window$").split()[:1])
run("xdotool", "windowactivate", "--sync", panel)
before = len(core.received)
run("xdotool", "windowactivate", "--sync", other[0] if other else "0")
lost = wait_for(lambda: any(m == {"type": "focus_lost", "window_id": 1} for m in core.received[before:]))
check("another window taking the focus sends focus-lost for the panel", lost is not None)
check("the window server ends with 0", core.quit() == 0)
sys.exit(1 if failures else 0)
PY
(($? == 0)) || E2E_FAILURES=1
e2e_finish
