#!/usr/bin/env bash
# Our windows behave like an application's, not a browser's: a right-click opens no menu (a
# text field keeps its editing menu), and reload, history and zoom keys, the mouse's back button
# and Ctrl with the wheel leave the page as it was. Real input (XTEST) on the focused window.
# An address outside the page never replaces it: the window server asks the core to open it.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
e2e_prepare_store 600 '{"displayTarget": "primary"}'

e2e_start_webdriver
# Debug lines show the window server handing outside addresses to the core.
export CALMORA_DEBUG=1
e2e_start_calmora
window=$(e2e_wait_window '^Calmora$' 30 | head -n1)
wd attach 30 && wd switch main || { echo "not ok - no WebDriver session"; e2e_finish; }
wd wait-text '[data-testid="pause-toggle"]' "Pause All" 20
# A mark in the page's memory: a reload or a navigation would lose it.
wd exec 'window.__e2eMark = "kept"; return true' >/dev/null
page_state() { wd exec 'return [window.__e2eMark, location.href, document.documentElement.clientWidth].join(" ")'; }
before=$(page_state)

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 400 300
popups=$(e2e_popup_count)
xdotool click 3
sleep 1
check "a right-click on the page opens no menu" test "$(e2e_popup_count)" = "$popups"
xdotool key Escape

for key in ctrl+r F5 ctrl+shift+r alt+Left alt+Right ctrl+plus ctrl+minus ctrl+0; do
  xdotool key "$key"
  sleep 0.3
done
xdotool click 8
xdotool click 9
xdotool keydown ctrl click 4 click 4 keyup ctrl
sleep 1.5
after=$(page_state)
check "browser keys, the back button and Ctrl+wheel leave the page as it was ($after)" test "$after" = "$before"

# A text field offers the usual editing entries, and nothing else.
wd exec 'const field = document.createElement("input"); field.id = "e2e-field"; field.value = "text";
  field.style.cssText = "position:fixed;left:10px;top:10px;width:200px;height:30px";
  document.body.append(field); field.focus(); return true' >/dev/null
xdotool mousemove --window "$window" 60 25 click 3
sleep 1
check "a right-click in a text field opens a menu" test "$(e2e_popup_count)" -gt "$popups"
entries=$(/usr/bin/python3 - <<'PY'
import pyatspi
names = []
def walk(node, depth=0):
    if node is None or depth > 40:
        return
    if node.getRoleName() == "menu item" and node.getState().contains(pyatspi.STATE_SHOWING):
        names.append(node.name)
    for child in node:
        walk(child, depth + 1)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "app.calmora.Calmora":
        walk(app)
print(",".join(names))
PY
)
check "its entries are Cut, Copy, Paste and Select All ($entries)" test "$entries" = "Cut,Copy,Paste,Select All"
xdotool key Escape

# Outside addresses: a script's navigation, and a link opening a new window on a click.
log=$E2E_TMP/calmora.log
handed() {
  for _ in $(seq 50); do grep -q "window main: opening $1 outside" "$log" && return 0; sleep 0.2; done
  return 1
}
wd exec 'location.href = "https://example.org/by-script"; return true' >/dev/null
# Only the person's own click or key sends an address outside; a script's navigation stays put.
refused() { e2e_wait_until 10 grep -q "window main: not opening $1 outside" "$log"; }
check "a script's navigation outside is refused, not handed to the core" refused "https://example.org/by-script"
wd exec 'const link = document.createElement("a"); link.id = "e2e-link"; link.textContent = "out";
  link.href = "https://example.org/by-link"; link.target = "_blank";
  link.style.cssText = "position:fixed;left:10px;top:60px"; document.body.append(link); return true' >/dev/null
wd click '#e2e-link'
check "a link opening a new window goes to the core" handed "https://example.org/by-link"
wd exec 'window.open("/?window=tray"); return true' >/dev/null
sleep 1
check "the page keeps its place, state and its one window ($(page_state))" test "$(page_state)" = "$before"
check "no window of the page's own making appears" test "$(wd labels | wc -l)" = 1
# Until the core offers the opener the call fails; that failure is logged, nothing else.
if grep -q "opener.openUrl not found" "$log"; then
  check "the core's refusal is logged" grep -q "window main: opening https://example.org/by-link outside failed" "$log"
fi

kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
