#!/usr/bin/env bash
# Calmora on KDE's compositor (KWin, virtual backend): a break due while another program's window
# is full screen and focused waits, and starts about ten seconds after that window is gone. KWin
# tells a program of other programs' windows only when the program's installed desktop entry asks
# for it and names the program by its path, so the entry here is the build's own, pointed at the
# copy of the program that runs. And the tray panel: a click on the bare desktop hides it.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"

# KWin misbehaves as root; as root the desktop runs as nobody in a directory of its own. The
# packaged kwin_wayland carries a file capability that containers may refuse to run: a copy has none.
desk=$E2E_TMP/kde
mkdir -m 700 "$desk"
mkdir -p "$desk/data/applications" "$desk/config" "$desk/cache" "$desk/home" "$desk/bin"
cp /usr/bin/kwin_wayland "$desk/bin/"
calmora_program=$(e2e_programs_for "$desk/bin") || { echo "not ok - the programs are copied for the desktop's user"; exit 1; }
sed "s|^Exec=.*|Exec=$calmora_program|" "$E2E_BUILD/packaging/app.calmora.Calmora.desktop" \
  > "$desk/data/applications/app.calmora.Calmora.desktop"
e2e_desktop_user "$desk"
socket=wayland-calmora-kde
# A command in the desktop's session, as its user. Every step execs the next, so a command started
# in the background has the PID that $! tells.
in_desktop=(env -i PATH=/usr/bin:/bin HOME="$desk/home" XDG_RUNTIME_DIR="$desk" XDG_CONFIG_HOME="$desk/config"
  XDG_DATA_HOME="$desk/data" XDG_CACHE_HOME="$desk/cache" LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="unix:path=$desk/bus"
  WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland "${as_user[@]}")

"${in_desktop[@]}" dbus-daemon --session --nofork --address="unix:path=$desk/bus" >"$E2E_TMP/bus.log" 2>&1 &
e2e_track $!
e2e_wait_until 10 test -S "$desk/bus" || { echo "the desktop's bus did not start"; exit 1; }
# KWin finds the entry in KDE's service cache. The Frameworks 6 tool (KWin 6) builds the cache only
# from an application menu, which a bare system does not have: the desktop gets one that holds every
# entry. The Frameworks 5 tool (KWin 5) reads the entries without one.
mkdir -p "$desk/config/menus"
cat > "$desk/config/menus/applications.menu" <<'MENU'
<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN" "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
MENU
chown -R --reference="$desk/data" "$desk/config/menus"
sycoca=kbuildsycoca5
command -v kbuildsycoca6 >/dev/null && sycoca=kbuildsycoca6
"${in_desktop[@]}" "$sycoca" >"$E2E_TMP/sycoca.log" 2>&1
"${in_desktop[@]}" "$desk/bin/kwin_wayland" --virtual --width 1280 --height 800 --socket "$socket" --no-lockscreen \
  --no-global-shortcuts --no-kactivities >"$E2E_TMP/kwin.log" 2>&1 &
kwin_pid=$!
e2e_track $kwin_pid
e2e_wait_until 30 test -S "$desk/$socket" || { echo "KWin did not start:"; cat "$E2E_TMP/kwin.log"; exit 1; }

log=$E2E_TMP/calmora.log
touch "$log"
logged() { grep -q -F "$1" "$log"; }

# Another program's window, full screen from the start (a GTK window that asks for it and says
# when KWin has made it so).
"${in_desktop[@]}" /usr/bin/python3 -c '
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk
GLib.set_prgname("presentation")
window = Gtk.Window(title="A presentation")
window.add(Gtk.Label(label="A presentation"))
def changed(_, event):
    if event.new_window_state & Gdk.WindowState.FULLSCREEN:
        print("full screen", flush=True)
window.connect("window-state-event", changed)
window.show_all()
window.fullscreen()
Gtk.main()' >"$E2E_TMP/presentation.log" 2>&1 &
work=$!
e2e_track $work
check "another program's window is full screen" e2e_wait_until 30 grep -q "full screen" "$E2E_TMP/presentation.log"

store_dir=$desk/data/app.calmora.Calmora
"${in_desktop[@]}" mkdir -p "$store_dir"
"${in_desktop[@]}" python3 "$E2E_LIB/prepare_store.py" "$store_dir/calmora_store.json" 8 \
  '{"startMinimized": true, "displayTarget": "primary"}' '{"durationSeconds": 300, "skipAfterSeconds": 280}'
"${in_desktop[@]}" env WAYLAND_DEBUG=client "$calmora_program" >>"$log" 2>&1 &
CALMORA_PID=$!
e2e_track "$CALMORA_PID"
check "a break due over full-screen work is held" e2e_wait_until 40 logged "[Scheduler] Holding Test Break until you are free."
sleep 4
check "and does not start while the window stays" bash -c "! grep -q -F 'Triggering break' '$log'"
kill "$work"
gone=$(date +%s%3N)
check "it starts once the window is gone" e2e_wait_until 25 logged "[Scheduler] Triggering break: Test Break"
waited=$(($(date +%s%3N) - gone))
check "about ten seconds later ($waited ms)" test "$waited" -ge 9000 -a "$waited" -le 15000

# A window that opens during the locked break: KWin hands it the keyboard, and the break's layer
# surface takes it back (its window server's Wayland traffic says who has it).
check "the break has the keyboard" e2e_wait_until 10 e2e_keyboard_entered "$log"
"${in_desktop[@]}" zenity --info --text "Another program" >/dev/null 2>&1 &
e2e_track $!
sleep 2
check "new window: the break has the keyboard again" e2e_wait_until 5 e2e_keyboard_entered "$log"
echo "# the break lost the keyboard $(grep -cE 'wl_keyboard[@#][0-9]+\.leave' "$log") time(s) on the way"
e2e_stop_calmora

# The tray panel: a click on the bare desktop hides it. KWin starts again, this time letting the
# tests' pointer probe send its fake input (which would also open its window list to anyone, so
# not for the part above). The tray is a bare StatusNotifierWatcher; the icon is activated over
# the bus. The panel's catchers of outside clicks are layer surfaces of their own, which the
# window server's Wayland traffic shows being made when the panel shows and destroyed when it hides.
kill "$kwin_pid"
e2e_wait_until 10 bash -c "! test -S '$desk/$socket'"
"${in_desktop[@]}" env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$desk/bin/kwin_wayland" --virtual --width 1280 \
  --height 800 --socket "$socket" --no-lockscreen --no-global-shortcuts --no-kactivities >>"$E2E_TMP/kwin.log" 2>&1 &
e2e_track $!
e2e_wait_until 30 test -S "$desk/$socket" || { echo "KWin did not start again:"; cat "$E2E_TMP/kwin.log"; exit 1; }
"${in_desktop[@]}" status-notifier-watcher >"$E2E_TMP/watcher.log" 2>&1 &
e2e_track $!
install -m 755 "$E2E_BUILD/tests/calmora_pointer_probe" "$desk/bin/"
tray_log=$E2E_TMP/tray.log
touch "$tray_log"
"${in_desktop[@]}" python3 "$E2E_LIB/prepare_store.py" "$store_dir/calmora_store.json" 3600 \
  '{"startMinimized": true, "displayTarget": "primary"}'
"${in_desktop[@]}" env WAYLAND_DEBUG=client "$calmora_program" >>"$tray_log" 2>&1 &
CALMORA_PID=$!
e2e_track "$CALMORA_PID"
item="org.kde.StatusNotifierItem-$CALMORA_PID-1"
registered() { "${in_desktop[@]}" gdbus call --session --dest org.kde.StatusNotifierWatcher \
  --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
  RegisteredStatusNotifierItems 2>/dev/null | grep -q "$item"; }
activate() { "${in_desktop[@]}" gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
  --method org.kde.StatusNotifierItem.Activate 640 12 >/dev/null; }
# catchers made|gone: how many catchers the window server has made, or made and destroyed again.
catchers() { python3 - "$tray_log" "$1" <<'PY'
import re, sys
text = open(sys.argv[1], errors="replace").read()
made = re.findall(r'get_layer_surface\(new id zwlr_layer_surface_v1[@#](\d+),[^)]*"calmora-tray-outside"\)', text)
gone = [i for i in made if re.search(r'-> zwlr_layer_surface_v1[@#]%s\.destroy\(\)' % i, text)]
print(len(made) if sys.argv[2] == "made" else len(gone))
PY
}
made_at_least() { (($(catchers made) >= $1)); }
all_gone() { local made; made=$(catchers made); ((made > 0 && $(catchers gone) == made)); }
check "tray: the icon registers with the watcher" e2e_wait_until 30 registered
activate
check "tray: the panel shows, with a catcher of outside clicks" e2e_wait_until 20 made_at_least 1
sleep 1
first=$(catchers made)
check "tray: a click lands on the bare desktop" "${in_desktop[@]}" "$desk/bin/calmora_pointer_probe" 900 600 1280 800
check "tray: the click on the bare desktop hides the panel" e2e_wait_until 20 all_gone
activate
check "tray: the next click on the icon shows it again" e2e_wait_until 20 made_at_least $((first + 1))
e2e_stop_calmora

e2e_finish
