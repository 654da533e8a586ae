#!/usr/bin/env bash
# Calmora installed as an application. Without root: the desktop entry and the AppStream data
# pass the ecosystem's checkers, and an install under a prefix followed by scripts/uninstall.sh
# leaves nothing behind. As root (CI): the Debian package that `make deb` built passes lintian
# without errors, installs with dpkg, starts from /usr/bin in the headless desktop with the
# windows' class and icon the desktop entry names, writes an autostart entry that runs the
# installed path, and `dpkg -r` leaves no file behind.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"

app_id=app.calmora.Calmora
: > "$E2E_TMP/calmora.log"

# --- the checkers, on the files the build generated ---------------------------------------------
desktop_file=$E2E_BUILD/packaging/$app_id.desktop
metainfo_file=$E2E_BUILD/packaging/$app_id.metainfo.xml
quiet() { local output; output=$("$@" 2>&1) || { echo "$output"; return 1; }; [[ -z $output ]] || { echo "$output"; return 1; }; }
check "desktop-file-validate reports nothing" quiet desktop-file-validate "$desktop_file"
# Judged by errors and warnings: each AppStream release has its own notes on tags the other prefers.
check "appstreamcli validate reports no error or warning" bash -c "appstreamcli validate --no-net '$metainfo_file' >/dev/null && ! appstreamcli validate --no-net '$metainfo_file' | grep -E '^[EW]:'"
check "the entry's window class is the application id" grep -qx "StartupWMClass=$app_id" "$desktop_file"
check "launchers start and reach Calmora by its name on the session bus" grep -qx "DBusActivatable=true" "$desktop_file"
check "the entry offers the three actions" grep -qx "Actions=take-break;pause-hour;resume;" "$desktop_file"

# --- make install under a prefix, then make uninstall ---------------------------------------------
# cmake --install writes its list into the build folder: keep a real installation's list.
manifest=$E2E_BUILD/install_manifest.txt
[[ -f $manifest ]] && cp "$manifest" "$E2E_TMP/manifest.saved"
staged=$E2E_TMP/staged
DESTDIR=$staged cmake --install "$E2E_BUILD" --prefix /opt/calmora >/dev/null
prefix=$staged/opt/calmora
installed() { local path; for path in "$@"; do [[ -f $prefix/$path ]] || { echo "missing $path"; return 1; }; done; }
check "make install puts the programs, the entry, the data, the icons and the manual in place" installed \
  bin/calmora libexec/calmora/calmora-ui libexec/calmora/libcalmora-web-windows.so libexec/calmora/web-extensions/libcalmora-web-process-tuning.so \
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml share/dbus-1/services/$app_id.service \
  share/man/man1/calmora.1 share/icons/hicolor/{32x32,128x128,128x128@2,256x256}/apps/$app_id.png
# KWin finds the entry (and with it the window list it asks for) by the program's full path.
check "the entry starts the program under that prefix" \
  grep -qx "Exec=/opt/calmora/bin/calmora" "$prefix/share/applications/$app_id.desktop"
check "the D-Bus service starts the program under that prefix, by the application id" bash -c \
  "grep -qx 'Name=$app_id' '$prefix/share/dbus-1/services/$app_id.service' && grep -qx 'Exec=/opt/calmora/bin/calmora' '$prefix/share/dbus-1/services/$app_id.service'"
check "the icons are the icons folder's pictures" cmp -s "$E2E_ROOT/icons/128x128@2x.png" \
  "$prefix/share/icons/hicolor/256x256/apps/$app_id.png"
check "the manual page reads without warnings" bash -c "! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l '$prefix/share/man/man1/calmora.1' 2>&1 >/dev/null | grep ."
DESTDIR=$staged "$E2E_ROOT/scripts/uninstall.sh" "$manifest" >/dev/null
check "make uninstall leaves no file" test -z "$(find "$staged" -type f -o -type l)"
# The prefix's shared folders stay, as they would in /usr/local; the folders of Calmora's own go.
folders_left=$(cd "$prefix" && find . -type d | sort | tr '\n' ' ')
check "make uninstall leaves only the prefix's shared folders ($folders_left)" \
  test "$folders_left" = ". ./bin ./libexec ./share ./share/icons ./share/icons/hicolor ./share/man "
[[ -f $E2E_TMP/manifest.saved ]] && cp "$E2E_TMP/manifest.saved" "$manifest"

# --- the Debian package ---------------------------------------------------------------------------
deb=$(ls "${CALMORA_DEB_DIR:-$E2E_ROOT/build-deb}"/calmora_*.deb 2>/dev/null | grep -v dbgsym | head -n1)
if [[ -z $deb ]]; then
  echo "not ok - no package: run 'make deb' first (make e2e-test does)"
  E2E_FAILURES=$((E2E_FAILURES + 1))
  e2e_finish
fi
lintian --fail-on error --tag-display-limit 0 "$deb" > "$E2E_TMP/lintian.log" 2>&1
lintian_code=$?
check "lintian finds no errors in $(basename "$deb")" test "$lintian_code" = 0
sed 's/^/# lintian: /' "$E2E_TMP/lintian.log"

if [[ $(id -u) != 0 ]]; then
  echo "ok - skipped: installing the package with dpkg needs root (CI runs as root)"
  e2e_finish
fi
package_present() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' calmora 2>/dev/null)
  [[ -n $status && $status != not-installed ]]
}
package_gone() { ! package_present; }
if package_present; then
  echo "ok - skipped: a calmora package is installed on this machine, and this test would remove it"
  e2e_finish
fi

# Every file outside the places that change on their own; dpkg's triggers refresh the caches.
file_list() {
  find /usr /etc /opt /var/lib/dpkg/info -xdev \( -type f -o -type l \) 2>/dev/null |
    grep -v -e '/icon-theme\.cache$' -e '/mimeinfo\.cache$' | sort
}
file_list > "$E2E_TMP/files.before"
installed_by_us=
remove_package() { [[ -n $installed_by_us ]] && dpkg -r calmora >/dev/null 2>&1; installed_by_us=; }
trap 'remove_package; e2e_cleanup' EXIT

# dpkg's own words when it fails.
dpkg_says() { "$@" >>"$E2E_TMP/dpkg.log" 2>&1 || { cat "$E2E_TMP/dpkg.log"; return 1; }; }
installed_by_us=1
check "dpkg -i installs the package" dpkg_says dpkg -i "$deb"
check "calmora is /usr/bin/calmora" test "$(command -v calmora)" = /usr/bin/calmora
check "the menu entry is installed and valid" quiet desktop-file-validate /usr/share/applications/$app_id.desktop
check "and starts /usr/bin/calmora" grep -qx "Exec=/usr/bin/calmora" /usr/share/applications/$app_id.desktop
check "the session bus starts /usr/bin/calmora by its name" \
  grep -qx "Exec=/usr/bin/calmora" /usr/share/dbus-1/services/$app_id.service
check "the entry's icon is in the icon theme" test -f /usr/share/icons/hicolor/128x128/apps/$app_id.png
check "the manual page is found" bash -c "man -w calmora | grep -q '^/usr/share/man/man1/calmora.1'"

e2e_start_desktop
e2e_prepare_store 3600 '{"launchAtStartup": true, "startMinimized": false}'
/usr/bin/calmora >>"$E2E_TMP/calmora.log" 2>&1 &
CALMORA_PID=$!
e2e_track "$CALMORA_PID"
window=$(e2e_wait_window '^Calmora$' 60 | head -n1)
check "the installed calmora shows its main window" test -n "$window"
wm_class=$(xprop -id "$window" WM_CLASS 2>/dev/null)
startup_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$app_id.desktop)
check "the window's class is the entry's StartupWMClass ($wm_class)" \
  test "$wm_class" = "WM_CLASS(STRING) = \"$startup_class\", \"$startup_class\""
check "the window carries an icon" bash -c "xprop -id '$window' _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = '"
ui=$(e2e_ui_pid)
check "the window server runs from /usr/libexec/calmora" test "$(readlink "/proc/$ui/exe")" = /usr/libexec/calmora/calmora-ui
entry=$XDG_CONFIG_HOME/autostart/$app_id.desktop
check "launch at login runs the installed program" e2e_wait_until 20 grep -qx 'Exec="/usr/bin/calmora"' "$entry"
kill -TERM "$CALMORA_PID"
e2e_wait_exit "$CALMORA_PID" 15
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0

check "dpkg -r removes the package" dpkg_says dpkg -r calmora
installed_by_us=
check "nothing of the package is left in dpkg's records (not even its configuration)" package_gone
file_list > "$E2E_TMP/files.after"
check "dpkg -r leaves no file behind" diff "$E2E_TMP/files.before" "$E2E_TMP/files.after"
e2e_finish
