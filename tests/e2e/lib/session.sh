# A private headless desktop for end-to-end tests: its own D-Bus session, an X server on a free
# display (Xvfb, or Xorg with the dummy driver for several monitors), openbox, dunst recording
# every notification, and a StatusNotifierWatcher where one is installed. Every process started
# here is stopped by PID when the test script exits.
#
# Use: source this file, then call e2e_begin "$@" first thing (it re-runs the script inside
# dbus-run-session), then e2e_start_desktop [monitors].

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
E2E_LIB=$E2E_ROOT/tests/e2e/lib
# The tests' automation build (`make test`); the benchmarks name the release build instead.
E2E_BUILD=${CALMORA_BUILD_DIR:-$E2E_ROOT/build-test}
E2E_PIDS=()
E2E_FAILURES=0

e2e_begin() {
  if [[ -z ${CALMORA_E2E_SESSION:-} ]]; then
    exec dbus-run-session -- env CALMORA_E2E_SESSION=1 bash "$0" "$@"
  fi
  # The desktop here is X11, whatever session the tests were started from.
  unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE
  E2E_TMP=$(mktemp -d /tmp/calmora-e2e.XXXXXX)
  export HOME=$E2E_TMP/home XDG_DATA_HOME=$E2E_TMP/data XDG_CONFIG_HOME=$E2E_TMP/config
  export XDG_CACHE_HOME=$E2E_TMP/cache XDG_RUNTIME_DIR=$E2E_TMP/runtime
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Services that D-Bus starts on demand (the accessibility bus among them) get this test's
  # own directories as well, so tests running side by side never share a socket.
  dbus-update-activation-environment HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
  trap e2e_cleanup EXIT
}

e2e_track() { E2E_PIDS+=("$1"); }

# e2e_desktop_user DIR: Wayland compositors refuse or misbehave as root, so as root a desktop runs
# as nobody in DIR, which it is given; sets as_user to the command prefix that runs as that user
# (empty when the tests do not run as root).
# The helpers of tests/e2e/lib that the desktop's user runs are copied into this test's own folder
# first: a clone in root's home (mode 0700) is out of that user's reach.
e2e_desktop_user() {
  as_user=()
  if [[ $(id -u) -eq 0 ]]; then
    chmod 711 "$E2E_TMP"
    if [[ $E2E_LIB != "$E2E_TMP/lib" ]]; then
      cp -r "$E2E_LIB" "$E2E_TMP/lib"
      chmod -R a+rX "$E2E_TMP/lib"
      E2E_LIB=$E2E_TMP/lib
    fi
    chown -R nobody: "$1"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
}

# e2e_programs_for DIR: copies calmora and its window server into DIR and prints the core's path
# there, for a desktop that runs as another user (nobody), who may not reach the build folder of a
# clone in root's home. The core finds the window server next to itself, and the window server its
# web windows' module, so they move together.
e2e_programs_for() {
  mkdir -p "$1" && install -m 755 "$E2E_BUILD/calmora" "$E2E_BUILD/calmora-ui" "$E2E_BUILD/libcalmora-web-windows.so" "$1/" &&
    echo "$1/calmora"
}

# Whether $1 is still a process this script started. PIDs come round again quickly on a busy
# machine: the PID of a process that has ended may belong to someone else's by now.
e2e_own_child() { [[ $(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ') == "$$" ]]; }

e2e_cleanup() {
  local pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    e2e_own_child "$pid" && kill "$pid" 2>/dev/null
  done
  sleep 0.3
  for pid in "${E2E_PIDS[@]}"; do e2e_own_child "$pid" && kill -9 "$pid" 2>/dev/null; done
  [[ -n ${E2E_KEEP:-} ]] || rm -rf "$E2E_TMP"
}

# Starts the X server (its PID in E2E_X_PID) and the desktop around it. With a number above 1,
# Xorg's dummy driver provides that many 1920x1080 monitors side by side (Xvfb offers only one
# RandR output). E2E_SCREEN sets Xvfb's screen (default 1280x800x24); E2E_TRAY_WATCHER=0 leaves
# out the StatusNotifierWatcher (start one later with e2e_start_tray_watcher).
e2e_start_desktop() {
  local monitors=${1:-1}
  local display_file=$E2E_TMP/display
  if ((monitors > 1)); then
    e2e_write_xorg_config "$monitors" > "$E2E_TMP/xorg.conf"
    Xorg -noreset -nolisten tcp -displayfd 3 -config "$E2E_TMP/xorg.conf" -logfile "$E2E_TMP/xorg.log" \
      3>"$display_file" >/dev/null 2>&1 &
  else
    Xvfb -nolisten tcp -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x800x24}" 3>"$display_file" >/dev/null 2>&1 &
  fi
  E2E_X_PID=$!
  e2e_track $!
  for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
  [[ -s $display_file ]] || { echo "X server did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$display_file")
  dbus-update-activation-environment DISPLAY
  if ((monitors > 1)); then
    local previous=DUMMY0 output
    for ((m = 1; m < monitors; m++)); do
      output=DUMMY$m
      xrandr --addmode "$output" 1920x1080 >/dev/null 2>&1
      xrandr --output "$output" --mode 1920x1080 --right-of "$previous"
      previous=$output
    done
  fi
  openbox >/dev/null 2>&1 &
  e2e_track $!
  e2e_start_dunst
  [[ ${E2E_TRAY_WATCHER:-1} == 0 ]] || e2e_start_tray_watcher
  # The window manager announces itself on the root window; the notification server on the bus.
  e2e_wait_until 10 e2e_window_manager_running || echo "openbox did not start" >&2
  e2e_wait_until 10 e2e_bus_name_owned org.freedesktop.Notifications || echo "dunst did not start" >&2
}

# Starts a StatusNotifierWatcher where one is installed; sets E2E_WATCHER_PID.
e2e_start_tray_watcher() {
  if command -v status-notifier-watcher >/dev/null 2>&1; then
    status-notifier-watcher >/dev/null 2>&1 &
    E2E_WATCHER_PID=$!
    e2e_track "$E2E_WATCHER_PID"
    e2e_wait_until 10 e2e_bus_name_owned org.kde.StatusNotifierWatcher ||
      echo "the StatusNotifierWatcher did not appear" >&2
  fi
}

# Runs "$@" every 0.1 s until it succeeds or $1 seconds have passed; the exit code says which.
# Only the last try's complaints reach standard error.
e2e_wait_until() {
  local timeout=$1; shift
  local tries=$((timeout * 10))
  for ((try = 0; try < tries; try++)); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  "$@"
}

e2e_bus_name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

e2e_window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Whether process $1 has ended (a zombie child counts as ended).
# An empty PID is no process that has gone: a wait on it fails rather than passing at once.
e2e_process_gone() {
  [[ -n $1 ]] && { ! kill -0 "$1" 2>/dev/null || [[ $(ps -o stat= -p "$1" 2>/dev/null) == Z* ]]; }
}

e2e_write_xorg_config() {
  local monitors=$1
  cat <<CONF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
    Virtual $((1920 * monitors)) 1080
  EndSubSection
EndSection
CONF
}

# dunst records every notification as a line "summary<TAB>body" in $E2E_NOTIFICATIONS.
e2e_start_dunst() {
  E2E_NOTIFICATIONS=$E2E_TMP/notifications.log
  : > "$E2E_NOTIFICATIONS"
  cat > "$E2E_TMP/record-notification" <<SCRIPT
#!/bin/sh
printf '%s\t%s\n' "\$2" "\$3" >> "$E2E_NOTIFICATIONS"
SCRIPT
  chmod +x "$E2E_TMP/record-notification"
  cat > "$E2E_TMP/dunstrc" <<CONF
[global]
    font = Monospace 8
    # Each notification counts, even one equal to the last.
    stack_duplicates = false
[record]
    summary = "*"
    script = $E2E_TMP/record-notification
CONF
  dunst -config "$E2E_TMP/dunstrc" >/dev/null 2>&1 &
  e2e_track $!
}

# Starts build/calmora; its standard error goes to $E2E_TMP/calmora.log. Sets CALMORA_PID.
e2e_start_calmora() {
  "$E2E_BUILD/calmora" "$@" >>"$E2E_TMP/calmora.log" 2>&1 &
  CALMORA_PID=$!
  e2e_track "$CALMORA_PID"
}

# Lets WebDriver drive the pages of the calmora started next (an automation build's window
# server is needed: `make e2e-test` builds one). Exports WEBKIT_INSPECTOR_SERVER, the address
# where the window server offers its pages to WebDriver, starts WebKitWebDriver against it and
# sets CALMORA_WEBDRIVER_URL. Then `wd attach` and the other `wd` commands (lib/webdriver.py)
# drive the pages; Python tests import lib/webdriver.py instead.
e2e_start_webdriver() {
  local ports
  ports=($(python3 -c 'import socket
held = [socket.socket() for _ in range(2)]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))'))
  export WEBKIT_INSPECTOR_SERVER=127.0.0.1:${ports[0]}
  export CALMORA_WEBDRIVER_URL=http://127.0.0.1:${ports[1]}
  export CALMORA_WEBDRIVER_SESSION_FILE=$E2E_TMP/webdriver-session
  # A new session replaces the last one: a session whose page process died stays counted.
  WebKitWebDriver --port="${ports[1]}" --target="$WEBKIT_INSPECTOR_SERVER" --replace-on-new-session >>"$E2E_TMP/webdriver.log" 2>&1 &
  e2e_track $!
}

wd() { python3 "$E2E_LIB/webdriver.py" "$@"; }

# Waits up to $2 seconds (default 20) for a visible window whose name matches $1; prints its ids.
e2e_wait_window() {
  local pattern=$1 timeout=${2:-20} ids
  for _ in $(seq $((timeout * 10))); do
    ids=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)
    if [[ -n $ids ]]; then echo "$ids"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds (default 20) until no visible window's name matches $1.
e2e_wait_no_window() { e2e_wait_until "${2:-20}" e2e_no_visible_window "$1"; }
e2e_no_visible_window() { [[ $(e2e_visible_count "$1") -eq 0 ]]; }

e2e_window_shown() { e2e_wait_window "$@" >/dev/null; }

# Mapped override-redirect windows at the top level: menus, tooltips and other pop-ups.
e2e_popup_count() {
  local count=0 id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" -stats 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    xwininfo -id "$id" -stats 2>/dev/null | grep -q 'Override Redirect State: yes' && count=$((count + 1))
  done
  echo "$count"
}

# Finds a page control by its role and accessible name over AT-SPI, as a screen reader would:
# e2e_atspi wait|gone|press ROLE NAME [SECONDS] (see lib/atspi.py).
e2e_atspi() { /usr/bin/python3 "$E2E_ROOT/tests/e2e/lib/atspi.py" "$@"; }

# e2e_keyboard_entered LOG: the last keyboard focus event in a Wayland client's WAYLAND_DEBUG log
# (LOG) is an enter: one of the client's surfaces has the keyboard now.
e2e_keyboard_entered() { [[ $(grep -oE 'wl_keyboard[@#][0-9]+\.(enter|leave)' "$1" | tail -n1) == *enter ]]; }
e2e_visible_count() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }

# Waits up to $2 seconds for our child process $1 to end and sets E2E_EXIT_CODE to its exit code
# (or "running"). Not for use inside $(...): a subshell cannot wait for its parent's children.
e2e_wait_exit() {
  local pid=$1 timeout=${2:-10}
  E2E_EXIT_CODE=running
  for _ in $(seq $((timeout * 10))); do
    if e2e_process_gone "$pid"; then
      wait "$pid"
      E2E_EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
}

# The window servers running in this test's desktop.
e2e_ui_count() {
  local count=0 pid
  for pid in $(pgrep -x calmora-ui); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && count=$((count + 1))
  done
  echo "$count"
}

e2e_ui_pid() { pgrep -P "$CALMORA_PID" -x calmora-ui 2>/dev/null | head -n1; }

# Calmora's tray icon (StatusNotifierItem) on the session bus: its bus name, whether the watcher
# lists it, and a click on it at a point of the screen (e2e_sni_activate X Y).
e2e_sni_item() { echo "org.kde.StatusNotifierItem-$CALMORA_PID-1"; }
e2e_sni_registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
    2>/dev/null | grep -q "$(e2e_sni_item)"
}
e2e_sni_activate() {
  gdbus call --session --dest "$(e2e_sni_item)" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate "$1" "$2" >/dev/null
}

e2e_store_file() { echo "$XDG_DATA_HOME/app.calmora.Calmora/calmora_store.json"; }

# Writes the store with one break due in $1 seconds; $2 and $3 overlay settings and break fields
# (JSON), as lib/prepare_store.py describes.
e2e_prepare_store() {
  local store
  store=$(e2e_store_file)
  mkdir -p "$(dirname "$store")"
  python3 "$E2E_LIB/prepare_store.py" "$store" "$@"
}

check() {
  local description=$1; shift
  if "$@"; then
    echo "ok - $description"
  else
    echo "not ok - $description"
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# Ends calmora with SIGTERM and checks that it ends with 0 within 20 s.
e2e_stop_calmora() {
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 20
  check "calmora ends with 0 ($E2E_EXIT_CODE)" test "$E2E_EXIT_CODE" = 0
}

e2e_finish() {
  if ((E2E_FAILURES > 0)); then
    echo "--- calmora log ---"; cat "$E2E_TMP/calmora.log" 2>/dev/null
    exit 1
  fi
  exit 0
}
