#!/usr/bin/env bash
# Measures what a break costs two other break reminders, Workrave and Safe Eyes, in the same kind
# of private headless desktop as break_window.sh measures calmora's (tests/e2e/lib/session.sh, one
# 1920x1080 Xvfb screen), so the two can be set side by side from one run on one machine.
#
# Each peer that is installed starts with fresh folders (HOME, XDG_*) under this run's temporary
# folder and its own defaults, but for a break long enough to outlast the measurement; a break is
# asked for at once (Workrave: its rest break over D-Bus; Safe Eyes: `safeeyes --take-break`), and
# the measurement starts --settle-seconds after its break window is on screen.
#
# What is counted: the peer's process and every process it started (its descendants, and any
# process carrying this run's tag in its environment, so a helper that was reparented still
# counts) - USS (Private_Clean + Private_Dirty of smaps_rollup) once, and the CPU time (utime +
# stime) spent over --seconds. Services the peers reach over D-Bus but did not start (the session
# bus, the accessibility bus the bus starts on their behalf, the X server, the window manager) are
# not counted, as break_window.sh does not count them for calmora.
#
# Both peers are given a system bus of their own (a private dbus-daemon): a desktop has one, and
# Safe Eyes does not start without. Workrave keeps its settings in GSettings: it gets the keyfile
# backend in its fresh config folder, so no settings service is shared between the runs. Safe
# Eyes listens on the fixed local port 7200 and hands its arguments to any Safe Eyes already
# running on the machine, so a round is skipped when another one runs.
#
# Use: bench/peers.sh [--seconds N] [--settle-seconds N] [--repeat N] [--results FILE]
# --seconds: the stretch the CPU time is taken over (default 30); --settle-seconds: the wait
# after the break window appeared (default 10). --results appends "peer_<name>_break_cpu_s_per_min"
# and "peer_<name>_break_uss_mib" to FILE, one line each per run.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

idle_seconds=30
settle_seconds=10
repeat=1
results_file=
window_timeout=30

while (($# > 0)); do
  case $1 in
    --seconds) idle_seconds=${2:?}; shift 2 ;;
    --settle-seconds) settle_seconds=${2:?}; shift 2 ;;
    --repeat) repeat=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "peers.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for number in "$idle_seconds" "$settle_seconds" "$repeat"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: '$number' is not a positive whole number" >&2; exit 2; }
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib/session.sh
source "$bench_dir/../tests/e2e/lib/session.sh"
e2e_begin --seconds "$idle_seconds" --settle-seconds "$settle_seconds" --repeat "$repeat" \
  ${results_file:+--results "$results_file"}
# shellcheck source=lib/calmora_tree.sh
source "$bench_dir/lib/calmora_tree.sh"
peer_pid=
trap 'stop_peer; e2e_cleanup' EXIT
trap 'exit 130' INT TERM

# The break outlasts the wait for its window, the settling and the measurement, with a margin.
break_seconds=$((window_timeout + settle_seconds + idle_seconds + 60))

# --- Workrave ----------------------------------------------------------------------------------

workrave_configure() {
  local settings=$run_root/config/glib-2.0/settings
  mkdir -p "$settings"
  # The rest break's duration is its timer's auto-reset (org.workrave.timers.rest-break).
  printf '[org/workrave/timers/rest-break]\nauto-reset=%d\n' "$break_seconds" >"$settings/keyfile"
  peer_env+=(GSETTINGS_BACKEND=keyfile)
  peer_command=(workrave)
}

workrave_ready() { e2e_bus_name_owned org.workrave.Workrave; }

workrave_take_break() {
  gdbus call --session --dest org.workrave.Workrave --object-path /org/workrave/Workrave/UI \
    --method org.workrave.ControlInterface.RestBreak >/dev/null
}

workrave_break_windows() { e2e_visible_count '^Rest break$'; }

# --- Safe Eyes ---------------------------------------------------------------------------------

safeeyes_defaults=/usr/lib/python3/dist-packages/safeeyes/config

safeeyes_configure() {
  local config=$run_root/config/safeeyes
  mkdir -p "$config"
  python3 - "$safeeyes_defaults/safeeyes.json" "$config/safeeyes.json" "$break_seconds" <<'PYTHON'
import json
import sys

defaults, target, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(defaults, encoding="utf-8") as source:
    config = json.load(source)
# A break asked for by hand is the next one in line, short or long: both outlast the measurement.
config["short_break_duration"] = seconds
config["long_break_duration"] = seconds
with open(target, "w", encoding="utf-8") as out:
    json.dump(config, out, indent=4)
PYTHON
  # Safe Eyes reads its style sheet from beside its config.
  cp -r "$safeeyes_defaults/style" "$config/"
  peer_command=(safeeyes)
}

# Any Safe Eyes on the machine but ours (Safe Eyes itself looks for a python process with
# "safeeyes" in its command line).
other_safeeyes_running() {
  local pid
  for pid in $(pgrep -f 'python3? .*safeeyes'); do
    [[ $pid != "$peer_pid" ]] && return 0
  done
  return 1
}

safeeyes_port_taken() { [[ -n $(ss -Hltn 'sport = :7200' 2>/dev/null) ]]; }

safeeyes_usable() {
  if other_safeeyes_running; then
    echo "  another Safe Eyes runs on this machine (it would take our commands); round skipped"
    return 1
  fi
  if safeeyes_port_taken; then
    echo "  local port 7200, which Safe Eyes listens on, is taken; round skipped"
    return 1
  fi
}

safeeyes_ready() { safeeyes_port_taken; }

safeeyes_take_break() { env "${peer_env[@]}" safeeyes --take-break >/dev/null 2>&1; }

safeeyes_break_windows() { e2e_visible_count '^SafeEyes-[0-9]+$'; }

# --- one run -----------------------------------------------------------------------------------

# Starts the peer $1 with fresh folders under $E2E_TMP/$1-$2; sets peer_pid, run_root, run_tag.
start_peer() {
  local peer=$1 round=$2
  run_root=$E2E_TMP/$peer-$round
  mkdir -p "$run_root"/{home,config,data,cache,state,runtime}
  chmod 700 "$run_root/runtime"
  run_tag=peer-bench-$$-$peer-$round
  peer_env=(HOME="$run_root/home" XDG_CONFIG_HOME="$run_root/config" XDG_DATA_HOME="$run_root/data"
    XDG_CACHE_HOME="$run_root/cache" XDG_STATE_HOME="$run_root/state" XDG_RUNTIME_DIR="$run_root/runtime")
  "${peer}_configure"
  env "${peer_env[@]}" CALMORA_BENCH_TAG="$run_tag" "${peer_command[@]}" >"$run_root/log" 2>&1 &
  # Not handed to e2e_track: stop_peer ends it, and a tracked PID could be reused by then.
  peer_pid=$!
  echo "  started ${peer_command[*]} (PID $peer_pid); its log: $run_root/log"
}

peer_running() { [[ -n $peer_pid ]] && kill -0 "$peer_pid" 2>/dev/null; }

# Asks for a break once the peer listens, again if no window came within ten seconds; waits up to
# $window_timeout seconds for exactly one break window.
wait_peer_break() {
  local peer=$1 deadline=$(($(now_ms) + window_timeout * 1000)) asked_ms=0
  while (($(now_ms) < deadline)); do
    peer_running || { echo "  $peer ended early; the last lines of its log:"; tail -n 20 "$run_root/log" | sed 's/^/    | /'; return 1; }
    (($("${peer}_break_windows") == 1)) && return 0
    if (($(now_ms) - asked_ms > 10000)) && "${peer}_ready" 2>/dev/null; then
      "${peer}_take_break"
      asked_ms=$(now_ms)
    fi
    sleep 0.1
  done
  echo "  $("${peer}_break_windows") break window(s) of $peer visible after $window_timeout s, not 1"
  return 1
}

# Ends the peer's whole tree: SIGTERM, then SIGKILL for what is left after 5 s, each by PID.
stop_peer() {
  [[ -n $peer_pid ]] || return 0
  local -a tree leftovers
  local pid
  mapfile -t tree < <(tree_pids "$peer_pid" "$run_tag")
  ((${#tree[@]} > 0)) && kill -TERM "${tree[@]}" 2>/dev/null
  for _ in $(seq 50); do
    leftovers=()
    for pid in "${tree[@]}"; do kill -0 "$pid" 2>/dev/null && leftovers+=("$pid"); done
    ((${#leftovers[@]} > 0)) || break
    sleep 0.1
  done
  ((${#leftovers[@]} > 0)) && kill -KILL "${leftovers[@]}" 2>/dev/null
  wait "$peer_pid" 2>/dev/null
  peer_pid=
}

measure_peer() {
  local peer=$1 round=$2
  if [[ $(type -t "${peer}_usable") == function ]] && ! "${peer}_usable"; then return; fi
  start_peer "$peer" "$round"
  if ! wait_peer_break "$peer"; then stop_peer; return; fi
  sleep "$settle_seconds"
  if (($("${peer}_break_windows") != 1)); then
    echo "  the break window of $peer is gone before the measurement; round skipped"
    stop_peer
    return
  fi
  measure_memory "$peer, break on one screen, ${settle_seconds} s after its window appeared" "$peer_pid"
  measure_idle_cpu "$peer_pid"
  local cpu_per_minute
  cpu_per_minute=$(awk -v s="$idle_cpu_seconds" -v d="$idle_seconds" 'BEGIN { printf "%.2f", 60 * s / d }')
  if (($("${peer}_break_windows") != 1)); then
    echo "  the break window of $peer closed during the measurement; round not recorded"
  else
    echo "  => $peer: $(mib "$total_uss_kb") MiB USS, $cpu_per_minute s CPU a minute"
    record "peer_${peer}_break_uss_mib" "$(mib "$total_uss_kb")"
    record "peer_${peer}_break_cpu_s_per_min" "$cpu_per_minute"
  fi
  stop_peer
}

# GDK 3 probes the X server's GL visuals once, loading the GL driver to do so (about 9 MiB of
# private pages), and leaves the answer on the root window (GDK_VISUALS) for every later client.
# A desktop that has run any GTK 3 program holds it; a fresh Xvfb does not, and without this the
# first peer measured would pay for the probe alone.
prime_gdk_visuals() {
  /usr/bin/python3 -c 'import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
Gdk.Display.get_default().sync()' 2>/dev/null ||
    echo "could not open the display with GDK 3 first; the first round may count GDK's one-time GL probe"
}

peers=()
for peer in workrave safeeyes; do
  if command -v "$peer" >/dev/null; then
    peers+=("$peer")
    echo "$peer: $(command -v "$peer")"
  else
    echo "$peer is not installed; skipped"
  fi
done
((${#peers[@]} > 0)) || exit 0

E2E_SCREEN=${BENCH_SCREEN:-1920x1080x24} e2e_start_desktop 1
prime_gdk_visuals
system_bus=$E2E_TMP/system_bus_socket
dbus-daemon --session --nofork --address="unix:path=$system_bus" >/dev/null 2>&1 &
e2e_track $!
e2e_wait_until 10 test -S "$system_bus" || echo "the private system bus did not start" >&2
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$system_bus
echo "display $DISPLAY, one screen of 1920x1080; breaks of $break_seconds s"
for ((round = 1; round <= repeat; round++)); do
  for peer in "${peers[@]}"; do
    echo "== round $round: $peer"
    measure_peer "$peer" "$round"
  done
done
