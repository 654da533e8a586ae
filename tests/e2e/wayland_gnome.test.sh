#!/usr/bin/env bash
# Break windows on GNOME's compositor, which offers no layer shell: a headless mutter with two
# 1920x1080 outputs side by side. Each break window is made full screen on its own output, and
# the compositor puts it there. Mutter alone offers no pictures of its outputs; the window server's
# own Wayland traffic (WAYLAND_DEBUG) tells which output the compositor shows each window on
# (wl_surface.enter) and that it made the window full screen (xdg_toplevel.configure).
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
command -v mutter >/dev/null || { echo "ok - skipped: mutter is not installed"; exit 0; }

# Mutter misbehaves as root; as root its desktop and calmora run as nobody.
desk=$E2E_TMP/gnome
mkdir -m 700 "$desk"
mkdir -p "$desk/home" "$desk/data" "$desk/config" "$desk/cache"
calmora_program=$(e2e_programs_for "$desk/bin") || { echo "not ok - the programs are copied for the desktop's user"; exit 1; }
e2e_desktop_user "$desk"
in_desktop=(env -i PATH=/usr/bin:/bin HOME="$desk/home" XDG_RUNTIME_DIR="$desk" XDG_CONFIG_HOME="$desk/config"
  XDG_DATA_HOME="$desk/data" XDG_CACHE_HOME="$desk/cache" LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="unix:path=$desk/bus" WAYLAND_DISPLAY=wayland-gnome GDK_BACKEND=wayland "${as_user[@]}")

"${in_desktop[@]}" dbus-daemon --session --nofork --address="unix:path=$desk/bus" >"$E2E_TMP/bus.log" 2>&1 &
e2e_track $!
e2e_wait_until 10 test -S "$desk/bus" || { echo "the desktop's bus did not start"; exit 1; }
"${in_desktop[@]}" mutter --wayland --headless --no-x11 --virtual-monitor 1920x1080 --virtual-monitor 1920x1080 \
  --wayland-display=wayland-gnome >"$E2E_TMP/mutter.log" 2>&1 &
e2e_track $!
e2e_wait_until 30 test -S "$desk/wayland-gnome" || { echo "mutter did not start:"; cat "$E2E_TMP/mutter.log"; exit 1; }

store_dir=$desk/data/app.calmora.Calmora
log=$E2E_TMP/calmora.log
# run_break SETTINGS: calmora with a fresh store whose long break is due at once, its window
# server's Wayland traffic in the log.
run_break() {
  "${in_desktop[@]}" rm -rf "$store_dir"
  "${in_desktop[@]}" mkdir -p "$store_dir"
  "${in_desktop[@]}" python3 "$E2E_LIB/prepare_store.py" "$store_dir/calmora_store.json" 2 \
    "{\"startMinimized\": true, $1}" '{"durationSeconds": 300, "skipAfterSeconds": 280}'
  : > "$log"
  "${in_desktop[@]}" env WAYLAND_DEBUG=client "$calmora_program" >>"$log" 2>&1 &
  CALMORA_PID=$!
  e2e_track "$CALMORA_PID"
}
# The x of each output that a full-screen 1920x1080 window was shown on, one line each.
fullscreen_outputs() { python3 - "$log" <<'PY'
import re, sys
outputs, entered, fullscreen = {}, {}, set()
for line in open(sys.argv[1], errors="replace"):
    if m := re.search(r"wl_output[@#](\d+)\.geometry\((-?\d+), (-?\d+),", line):
        outputs[m[1]] = int(m[2])
    elif m := re.search(r"wl_surface[@#](\d+)\.enter\(wl_output[@#](\d+)\)", line):
        entered[m[1]] = m[2]
    elif m := re.search(r"wl_surface[@#](\d+)\.leave\(wl_output[@#](\d+)\)", line):
        entered.pop(m[1], None)
    elif m := re.search(r"xdg_toplevel[@#](\d+)\.configure\(1920, 1080, array\[(\d+)\]\)", line):
        fullscreen.add(m[1])
# xdg_toplevel and wl_surface ids differ; a full-screen configure is enough to count the window,
# and the surfaces that entered an output tell where.
if fullscreen:
    for surface, output in sorted(entered.items()):
        print(outputs.get(output, "?"))
PY
}
outputs_are() { [[ $(fullscreen_outputs | sort -n | tr '\n' ' ') == "$1" ]]; }

run_break '"displayTarget": "all"'
check "All Displays: a full-screen break window on each output" e2e_wait_until 60 outputs_are "0 1920 "
e2e_stop_calmora

run_break '"displayTarget": "selected", "selectedMonitorName": "Meta-1"'
check "Selected Display Meta-1: one full-screen break window, on the second output" \
  e2e_wait_until 60 outputs_are "1920 "
e2e_stop_calmora

e2e_finish
