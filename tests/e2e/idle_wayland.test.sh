#!/usr/bin/env bash
# Idle time in a Wayland session: the compositor's own idle notifications (a headless sway, which
# offers org_kde_kwin_idle), never the idle time of the X display beside it (which Xwayland would
# be), and no answer at all where the session's compositor cannot tell.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop  # its X display stands in for the session's Xwayland
probe=$E2E_BUILD/tests/calmora_idle_probe

# sway refuses to run as root; as root it runs as nobody in a runtime directory of its own.
sway_dir=$E2E_TMP/sway
mkdir -m 700 "$sway_dir"
printf 'xwayland disable\n' > "$sway_dir/config"
e2e_desktop_user "$sway_dir"
env -i PATH=/usr/bin:/bin HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$sway_dir/config" \
  >"$E2E_TMP/sway.log" 2>&1 &
e2e_track $!
socket=
for _ in $(seq 100); do
  socket=$(find "$sway_dir" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
  [[ -n $socket ]] && ls "$sway_dir"/sway-ipc.*.sock >/dev/null 2>&1 && break
  sleep 0.1
done
[[ -n $socket ]] || { echo "sway did not start:"; cat "$E2E_TMP/sway.log"; exit 1; }
export SWAYSOCK=$(ls "$sway_dir"/sway-ipc.*.sock)
wayland_probe() { WAYLAND_DISPLAY=$socket "$probe" "$@"; }
rising() { local previous=-1 sample; for sample in "$@"; do ((sample >= previous)) || return 1; previous=$sample; done; }

# The compositor's idle time grows while the X display is kept busy.
(while :; do xdotool mousemove 10 10; sleep 0.1; xdotool mousemove 20 20; sleep 0.1; done) &
busy_x=$!
e2e_track "$busy_x"
mapfile -t samples < <(wayland_probe 4 1000)
x_idle=$("$probe")
kill "$busy_x"
echo "# samples: ${samples[*]}; X display idle: $x_idle ms"
check "four answers from the compositor" test "${#samples[@]}" -eq 4
check "they rise" rising "${samples[@]}"
check "to about three seconds (${samples[3]})" test "${samples[3]:-0}" -ge 1700 -a "${samples[3]:-0}" -le 3600
check "while the X display saw input all along ($x_idle)" test "$x_idle" -lt 500

# Input to the compositor ends the idle time.
wayland_probe 9 500 > "$E2E_TMP/samples" &
probing=$!
sleep 2.3
swaymsg seat seat0 cursor move 15 15 >/dev/null
wait "$probing"
mapfile -t samples < "$E2E_TMP/samples"
echo "# samples: ${samples[*]}"
dropped() {
  local peak=0 sample
  for sample in "${samples[@]}"; do
    ((sample > peak)) && peak=$sample
    ((peak >= 1500 && sample + 1000 <= peak)) && return 0
  done
  return 1
}
check "input to the compositor drops the idle time" dropped

# A Wayland session whose compositor cannot tell gets no answer, not the X display's.
error=$(WAYLAND_DISPLAY=$E2E_TMP/no-compositor "$probe" 2>&1 >/dev/null)
check "no compositor: no idle time ($error)" test "$error" = "the system cannot report the idle time"
error=$(XDG_SESSION_TYPE=wayland "$probe" 2>&1 >/dev/null)
check "a session said to be Wayland: no idle time from X ($error)" test "$error" = "the system cannot report the idle time"

e2e_finish
