#!/usr/bin/env bash
# Runs many break cycles through the real core and window server and reports whether anything
# grows: the core's USS and open descriptors, and the processes of its tree left over.
#
# The store holds one short break per cycle (two seconds, no skip lock, shown on the primary
# screen), each due a few seconds after the one before, so the one core and its window server
# open and close a break window per cycle at the pace of a fast schedule. A first break comes
# a minute ahead of the rest: the window server exits after it, and the core's figures are
# taken then; after the last cycle the window server exits again and they are taken once more.
#
# Use: bench/soak.sh [--cycles N] [--gap-seconds N] [--results FILE]   (default 300 cycles, 4 s apart)
# --results appends soak_uss_growth_kib, soak_fd_growth and soak_leftover_processes lines to FILE.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

cycles=300
gap_seconds=4
results_file=
window_timeout=60
first_break_in=8
server_exit_timeout=90

while (($# > 0)); do
  case $1 in
    --cycles) cycles=${2:?}; shift 2 ;;
    --gap-seconds) gap_seconds=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "soak.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for number in "$cycles" "$gap_seconds"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "soak.sh: '$number' is not a positive whole number" >&2; exit 2; }
done
((gap_seconds >= 4)) || { echo "soak.sh: breaks need at least 4 s between them" >&2; exit 2; }

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib/session.sh
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
binary=$E2E_BUILD/calmora
[[ -x $binary ]] || { echo "soak.sh: $binary is not built (make build)" >&2; exit 1; }
e2e_begin --cycles "$cycles" --gap-seconds "$gap_seconds" ${results_file:+--results "$results_file"}
# shellcheck source=lib/calmora_tree.sh
source "$bench_dir/lib/calmora_tree.sh"
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# A store with the warm-up break and $cycles breaks after it.
soak_store() {
  python3 - "$cycles" "$gap_seconds" "$first_break_in" <<'PY'
import json, sys, time
cycles, gap, first = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
now = int(time.time() * 1000)
# The cycles start once the window server has exited after the first break.
start = now + (first + 60) * 1000
due = {"soak-0": now + first * 1000}
due.update({f"soak-{i}": start + (i - 1) * gap * 1000 for i in range(1, cycles + 1)})
everyday = {"activeDays": [0, 1, 2, 3, 4, 5, 6], "startTime": "00:00", "endTime": "24:00"}
breaks = [dict(id=key, name=f"Soak {key}", description="", icon="Eye", enabled=True, intervalMinutes=24 * 60,
               durationSeconds=2, skipAfterSeconds=0, soundEnabled=False, **everyday) for key in due]
print(json.dumps({
    "calmora_global_settings_v1": {"displayTarget": "primary", "startMinimized": True, "showSystemTrayIcon": True,
                                   "soundEnabled": False, "idleEnabled": False,
                                   "workingHours": dict(everyday, activeDays=everyday["activeDays"], timezone="UTC")},
    "calmora_breaks_v1": breaks,
    "calmora_schedule_state_v1": {"nextTriggerTimes": due, "activeBreakSession": None},
}))
PY
}

core_uss_kb() { memory_of "$calmora_pid" | cut -d' ' -f1; }
# The core's written pages (heap, stacks, relocated data): unlike USS, not changed by whether
# another program on the machine maps the same libraries' pages.
core_dirty_kb() { awk '/^Private_Dirty:/ { print $2 }' "/proc/$calmora_pid/smaps_rollup" 2>/dev/null || echo 0; }
core_fds() { find "/proc/$calmora_pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
tree_size() { tree_pids "$calmora_pid" "$run_tag" | wc -l; }
window_server_gone() { [[ -z $(ui_pids) ]]; }

# Once the window server has exited after the break just ended, sets uss_kb, fds and tree to the
# core's figures and prints them, $1 saying when.
take_core_figures() {
  e2e_wait_until "$server_exit_timeout" window_server_gone || echo "  the window server is still up after $1"
  sleep 2
  uss_kb=$(core_uss_kb)
  dirty_kb=$(core_dirty_kb)
  fds=$(core_fds)
  tree=$(tree_size)
  echo "  after $1: core USS $uss_kb KiB (written $dirty_kb KiB), $fds descriptors, $tree process(es) in the tree"
}

# Breaks the core has started so far, from its log. The log is read through a descriptor held
# open from the start, so a cleaner that empties /tmp during the long run cannot take it away.
breaks_triggered() { grep -c '\[Scheduler\] Triggering break: Soak soak-' "/proc/$$/fd/$log_descriptor"; }

# Waits until $1 breaks have started and no break window is left, for as long as breaks keep
# coming: it gives up once $2 seconds pass without a new one. Sets seen_cycles to the breaks started.
# A busy machine draws each break late and so pushes every later one back; a fixed deadline for
# the whole run cut runs short on such a machine.
count_cycles() {
  local want=$1 stall_ms=$(($2 * 1000)) last_seen=-1 deadline
  while :; do
    calmora_running || { report_early_exit; return 1; }
    seen_cycles=$(breaks_triggered)
    ((seen_cycles >= want)) && (($(visible_break_windows) == 0)) && return 0
    if ((seen_cycles != last_seen)); then
      last_seen=$seen_cycles
      deadline=$(($(now_ms) + stall_ms))
    fi
    (($(now_ms) < deadline)) || return 1
    sleep 0.5
  done
}

echo "calmora: $binary"
E2E_SCREEN=1920x1080x24 e2e_start_desktop 1
start_calmora soak "$(soak_store)"
# calmora's log is made by the background start, which a busy machine may run a moment later.
e2e_wait_until 10 test -e "$run_log" || { echo "  calmora made no log"; exit 1; }
exec {log_descriptor}<"$run_log"
count_cycles 1 $((first_break_in + 30)) || { echo "  the first break never came"; exit 1; }
take_core_figures "the first break"
uss_before=$uss_kb dirty_before=$dirty_kb fds_before=$fds

started=$(now_ms)
count_cycles $((cycles + 1)) 90
seen_cycles=$((seen_cycles - 1))
echo "  $seen_cycles breaks came and went in $((($(now_ms) - started) / 1000)) s"
take_core_figures "the last break"
uss_after=$uss_kb dirty_after=$dirty_kb fds_after=$fds tree_after=$tree
for pid in $(tree_pids "$calmora_pid" "$run_tag"); do
  [[ $pid == "$calmora_pid" ]] || echo "  left over: $pid $(process_name "$pid")"
done
echo "  => over $seen_cycles cycles: core USS $((uss_after - uss_before)) KiB (written $((dirty_after - dirty_before)) KiB), descriptors $((fds_after - fds_before)), processes left $((tree_after - 1))"
record soak_cycles "$seen_cycles"
record soak_uss_growth_kib $((uss_after - uss_before))
record soak_dirty_growth_kib $((dirty_after - dirty_before))
record soak_fd_growth $((fds_after - fds_before))
record soak_leftover_processes $((tree_after - 1))
stop_calmora
