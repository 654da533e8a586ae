#!/usr/bin/env bash
# Two builds' break windows side by side: the same break (the store of the end-to-end tests, a
# 600-second break locked for 500), on one 1920x1080 screen at scale 1 and at scale 2, with the
# pulse and with Reduced Motion, each grabbed at the same time left (so the same digits and the
# same step of the pulse, at full opacity), then compared pixel by pixel. A measurement: it
# prints figures and writes pictures, and asserts nothing.
#
# Use: bench/break_look_compare.sh BUILD_A BUILD_B [OUT_DIR]
#   BUILD_A, BUILD_B: build folders holding calmora and calmora-ui (automation builds or not).
#   OUT_DIR (default /tmp/calmora-break-look): A-*.png, B-*.png and the comparisons.
# BREAK_LOOK_LEFT_MS sets the time left at the grab (default 580170: "9:41", 170 ms into the
# pulse's full-opacity hold). BREAK_LOOK_SANS="Nimbus Sans" makes that family the desktop's
# sans-serif, for both builds, to tell a difference of font from one of layout.
# BREAK_LOOK_SCALES ("1 2") and BREAK_LOOK_MOTIONS ("pulse still") choose the runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
frames() { env -u GDK_SCALE /usr/bin/python3 "$here/lib/break_frames.py" "$@"; }

# One window in a desktop of its own: capture BUILD SCALE REDUCED_MOTION OUT.png
if [[ ${1:-} == --capture ]]; then
  shift
  build=$1 scale=$2 reduced=$3 out=$4
  shift 4
  export CALMORA_BUILD_DIR=$build
  source "$here/../tests/e2e/lib/session.sh"
  e2e_begin --capture "$build" "$scale" "$reduced" "$out"
  if [[ -n ${BREAK_LOOK_SANS:-} ]]; then
    mkdir -p "$XDG_CONFIG_HOME/fontconfig"
    cat >"$XDG_CONFIG_HOME/fontconfig/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><alias binding="strong"><family>sans-serif</family><prefer><family>$BREAK_LOOK_SANS</family></prefer></alias></fontconfig>
CONF
  fi
  E2E_SCREEN=1920x1080x24 e2e_start_desktop
  e2e_prepare_store 2 "{\"displayTarget\": \"primary\", \"startMinimized\": true, \"reducedMotion\": $reduced}" \
    '{"durationSeconds": 600, "skipAfterSeconds": 500}'
  ((scale == 1)) || export GDK_SCALE=$scale
  e2e_start_calmora
  e2e_window_shown '^Break Time$' 30 || { echo "no break window" >&2; exit 1; }
  frames capture "$(e2e_store_file)" "${BREAK_LOOK_LEFT_MS:-580170}" "$out"
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 10
  exit 0
fi

[[ $# -ge 2 ]] || { sed -n '2,12p' "$0" >&2; exit 2; }
a=$(cd "$1" && pwd) b=$(cd "$2" && pwd) out=${3:-/tmp/calmora-break-look}
mkdir -p "$out"
for scale in ${BREAK_LOOK_SCALES:-1 2}; do
  for motion in ${BREAK_LOOK_MOTIONS:-pulse still}; do
    reduced=$([[ $motion == still ]] && echo true || echo false)
    name=scale$scale-$motion
    "$0" --capture "$a" "$scale" "$reduced" "$out/A-$name.png"
    "$0" --capture "$b" "$scale" "$reduced" "$out/B-$name.png"
    echo "== $name: A $a, B $b"
    frames compare "$out/A-$name.png" "$out/B-$name.png" "$out/$name"
  done
done
