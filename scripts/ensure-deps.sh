#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Calmora need, when some are
# missing: directly as root, through sudo otherwise, or prints the exact command to run.
# With the argument "fuzz", also clang and its libFuzzer for `make fuzz`.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglib2.0-dev libx11-dev libxss-dev libpulse-dev nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libxrandr-dev
  # break windows and the tray panel as layer surfaces on Wayland desktops that offer them
  libgtk-layer-shell-dev
  # idle notifications of Wayland compositors: the client library and the protocols' XML
  libwayland-dev wayland-protocols plasma-wayland-protocols
  libgtest-dev googletest
  nodejs npm ca-certificates
  # headless desktop used by the end-to-end tests
  xvfb xauth xdotool wmctrl x11-utils x11-xserver-utils openbox dbus dbus-x11 dunst libnotify-bin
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
  kwin-wayland libkf5service-bin gir1.2-gtk-3.0
  # a stand-in desktop portal (colour scheme) in the tests
  python3-gi gir1.2-glib-2.0
  # stand-ins for logind and the screensaver on the buses (locks, suspends, notice actions)
  python3-dbusmock
  # counting the store's writes in bench/pause_writes.sh
  strace
  # the Debian package (`make deb`) and the checkers of what is installed (tests/e2e/package.test.sh)
  debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream
)
if [[ ${1:-} == fuzz ]]; then packages+=(clang libclang-rt-14-dev); fi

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
