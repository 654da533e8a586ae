#!/usr/bin/env bash
# Installs the Debian packages that Calmora needs, when some are missing: directly as root, through
# sudo otherwise, or prints the exact command to run. With no argument (or "run"), what building and
# running need; each further set adds its own: "test" (unit and end-to-end tests, and the package
# they check), "deb" (`make deb`), "fuzz" (clang and its libFuzzer for `make fuzz`).
set -euo pipefail

# What building and running need: `make run` installs no more than this.
run_packages=(
  build-essential cmake pkg-config
  libglib2.0-dev libx11-dev libxss-dev libpulse-dev nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libxrandr-dev
  # the break window's choice of font, as the pages' web engine makes it
  libfontconfig-dev
  # the toolkit's SVG loader, for GTK's own symbolic icons (the save dialog's)
  librsvg2-common
  # break windows and the tray panel as layer surfaces on Wayland desktops that offer them
  libgtk-layer-shell-dev
  # idle notifications of Wayland compositors: the client library and the protocols' XML
  libwayland-dev wayland-protocols plasma-wayland-protocols
  nodejs npm ca-certificates
  # the translations: msgfmt compiles the catalogues and merges them into the desktop entry and
  # the AppStream data, whose rules for that (ITS) come with appstream
  gettext appstream
  # the session bus the core and its window server speak on, where no desktop brought one
  dbus
)
# What the tests add: the unit tests' framework and a private headless desktop of each kind.
test_packages=(
  libgtest-dev googletest
  # headless desktop used by the end-to-end tests
  xvfb xauth xdotool wmctrl x11-utils x11-xserver-utils openbox dbus-x11 dunst libnotify-bin
  xserver-xorg-core xserver-xorg-video-dummy imagemagick pulseaudio procps python3
  # finding page controls by their accessible names, as a screen reader does
  at-spi2-core python3-pyatspi
  # driving the real pages (WebKit's WebDriver) and a real StatusNotifierWatcher for the tray
  webkit2gtk-driver haskell-status-notifier-item-utils
  # Wayland compositors that run headless, for the idle time and the windows of a Wayland
  # session; waybar is the tray there, grim takes an output's picture, zenity is another
  # program's window there
  sway waybar grim mutter zenity
  # KDE's compositor, its service cache (which holds the desktop entries it reads) and a GTK
  # window made full screen from Python
  kwin-wayland gir1.2-gtk-3.0
  # a stand-in desktop portal (colour scheme) in the tests
  python3-gi gir1.2-glib-2.0
  # stand-ins for logind and the screensaver on the buses (locks, suspends, notice actions)
  python3-dbusmock
  # counting the store's writes in bench/pause_writes.sh
  strace
  # the layout of the host's C++ (scripts/check-format.sh)
  clang-format
  # the locales' sources, compiled by tests/e2e/languages.test.sh into a folder of its own
  locales
)
# What `make deb` adds: Debian's packaging tools; and the checkers of what is installed, which
# the tests run over the package (tests/e2e/package.test.sh).
deb_packages=(debhelper dpkg-dev fakeroot)
check_packages=(lintian desktop-file-utils appstream)

# KDE's service cache tool comes from the Frameworks release the system's KWin reads: 5 with KWin
# 5 (Debian 12), 6 with KWin 6 (Debian 13).
kde_service_cache() {
  local kwin
  kwin=$(apt-cache policy kwin-wayland 2>/dev/null | sed -n 's/^ *Candidate: *\([0-9:]*\).*/\1/p')
  kwin=${kwin##*:}
  if [[ ${kwin%%.*} =~ ^[0-9]+$ ]] && ((${kwin%%.*} >= 6)); then echo libkf6service-bin; else echo libkf5service-bin; fi
}

packages=("${run_packages[@]}")
for set in "$@"; do
  case $set in
    run) ;;
    test) packages+=("${test_packages[@]}" "$(kde_service_cache)" "${deb_packages[@]}" "${check_packages[@]}") ;;
    deb) packages+=("${deb_packages[@]}") ;;
    # clang with its libFuzzer runtime, whichever clang release the system has
    fuzz) packages+=(clang libclang-rt-dev) ;;
    *) echo "$0: unknown package set '$set' (run, test, deb, fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  # Node may come from outside Debian (nodesource, nvm); a working node and npm are enough.
  if [[ $package == nodejs || $package == npm ]] && command -v "$package" >/dev/null 2>&1; then continue; fi
  if [[ $package == nodejs ]] && command -v node >/dev/null 2>&1; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done

check_node() {
  local major
  major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if ((major < 18)); then
    echo "The page build needs Node.js 18 or newer (found $(node --version 2>/dev/null || echo none))." >&2
    echo "Install it from your distribution's backports or nodejs.org, then run make again." >&2
    exit 1
  fi
}

if [[ ${#missing[@]} -eq 0 ]]; then
  check_node
  exit 0
fi

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  echo "Installing missing packages: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive $install_line
elif command -v sudo >/dev/null 2>&1; then
  echo "Installing missing packages through sudo: ${missing[*]}"
  sudo apt-get update -q
  sudo DEBIAN_FRONTEND=noninteractive $install_line
else
  echo "Calmora needs these Debian packages. Install them as root with:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi
check_node
