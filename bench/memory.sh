#!/usr/bin/env bash
# Measures what Calmora costs while it waits: private memory (USS = Private_Clean + Private_Dirty)
# and PSS of calmora's whole process tree (the core, the window server calmora-ui and WebKit's
# helper processes), and the CPU time that tree spends over an idle stretch.
#
# Three runs, each with its own fresh HOME and XDG folders, in a private headless desktop
# (tests/e2e/lib/session.sh: its own D-Bus session, Xvfb, openbox):
#   shown      a fresh store: the main window opens; measured once it is on screen
#   minimized  startMinimized and the tray icon on: no window is shown at all
#   closed     the tray icon on: the main window opens, is closed (so it hides), and the
#              measurement waits until the window server has exited
# The CPU time is taken over an idle stretch in every run: with the main window shown, its
# dashboard counts down meanwhile.
#
# Use: bench/memory.sh [--idle-seconds N] [--settle-seconds N] [--only shown,minimized,closed]
#                      [--repeat N] [--results FILE]
# --repeat runs the selected runs N times over; --results appends one "name value" line per
# figure and run to FILE (bench/run.sh gathers them into the summary table).
# The binary is $CALMORA_BUILD_DIR/calmora (default build/calmora); `make bench` builds and runs it.
# Everything started here is stopped by PID; processes of the tree that outlive calmora are
# reported and stopped too. This is a measurement, not a test: it asserts no figures.
set -uo pipefail

idle_seconds=30
settle_seconds=5
only=shown,minimized,closed
repeat=1
results_file=
ui_exit_timeout=60
window_timeout=60

usage() { sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

while (($# > 0)); do
  case $1 in
    --idle-seconds) idle_seconds=${2:?}; shift 2 ;;
    --settle-seconds) settle_seconds=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --repeat) repeat=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "memory.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
for number in "$idle_seconds" "$settle_seconds" "$repeat"; do
  [[ $number =~ ^[0-9]+$ ]] || { echo "memory.sh: '$number' is not a whole number of seconds" >&2; exit 2; }
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
session_library=$bench_dir/../tests/e2e/lib/session.sh
[[ -r $session_library ]] || { echo "memory.sh: $session_library is missing" >&2; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../tests/e2e/lib/session.sh
source "$session_library"
for function_name in e2e_begin e2e_start_desktop e2e_track e2e_cleanup; do
  declare -F "$function_name" >/dev/null || { echo "memory.sh: session.sh lacks $function_name" >&2; exit 1; }
done

binary=$E2E_BUILD/calmora
[[ -x $binary ]] || { echo "memory.sh: $binary is not built (make build)" >&2; exit 1; }
for tool in Xvfb openbox xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "memory.sh: $tool is missing (scripts/ensure-deps.sh)" >&2; exit 1; }
done

e2e_begin --idle-seconds "$idle_seconds" --settle-seconds "$settle_seconds" --only "$only" --repeat "$repeat" \
  ${results_file:+--results "$results_file"}
# From here on we run inside our own D-Bus session.

# shellcheck source=lib/calmora_tree.sh
source "$bench_dir/lib/calmora_tree.sh"
summary=()
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

cpu_per_minute() { awk -v s="$1" -v d="$idle_seconds" 'BEGIN { printf "%.2f", d ? 60 * s / d : 0 }'; }

add_summary() { # run, state, startup ms, cpu seconds
  record "${1}_uss_mib" "$(mib "$total_uss_kb")"
  record "${1}_processes" "$process_count"
  [[ $3 == - ]] || record "${1}_visible_ms" "$3"
  [[ $4 == - ]] || record "${1}_cpu_s_per_min" "$(cpu_per_minute "$4")"
  summary+=("$(printf '%-10s %-38s %4s %10s %10s %12s %12s' "$1" "$2" "$process_count" \
    "$(mib "$total_uss_kb")" "$(mib "$total_pss_kb")" "$3" "$4")")
}

# --- the runs --------------------------------------------------------------------------------

run_shown() {
  echo "== shown: fresh store, main window on screen"
  start_calmora shown
  if wait_main_window; then
    sleep "$settle_seconds"
    measure_memory "main window shown, ${settle_seconds} s after it appeared"
    measure_idle_cpu
    add_summary shown "main window shown" "$visible_after_ms" "$idle_cpu_seconds"
  fi
  stop_calmora
}

run_minimized() {
  echo "== minimized: startMinimized and the tray icon on, no window"
  start_calmora minimized '{"calmora_global_settings_v1": {"startMinimized": true, "showSystemTrayIcon": true}}'
  sleep "$settle_seconds"
  if ! calmora_running; then report_early_exit; return; fi
  if xdotool search --onlyvisible --name '^Calmora$' >/dev/null 2>&1; then
    echo "  note: a window named Calmora is visible although startMinimized is on"
  fi
  measure_memory "started minimized, ${settle_seconds} s after start"
  measure_idle_cpu
  add_summary minimized "no window since start" - "$idle_cpu_seconds"
  stop_calmora
}

run_closed() {
  echo "== closed: tray icon on, main window opened and closed, window server gone"
  start_calmora closed '{"calmora_global_settings_v1": {"showSystemTrayIcon": true}}'
  if ! wait_main_window; then stop_calmora; return; fi
  sleep 1
  close_window "$main_window"
  local deadline=$(($(now_ms) + 10000))
  while window_visible "$main_window" && (($(now_ms) < deadline)); do sleep 0.1; done
  if window_visible "$main_window"; then
    echo "  the main window is still visible 10 s after the close request"
  fi
  if ! calmora_running; then
    report_early_exit
    echo "  (with showSystemTrayIcon on, closing the main window should hide it, not quit)"
    return
  fi
  local closed_ms waited
  closed_ms=$(now_ms)
  deadline=$((closed_ms + ui_exit_timeout * 1000))
  while [[ -n $(ui_pids) ]] && (($(now_ms) < deadline)); do sleep 0.5; done
  waited=$((($(now_ms) - closed_ms) / 1000))
  local state="main window closed, window server gone"
  if [[ -n $(ui_pids) ]]; then
    echo "  the window server is still running ${ui_exit_timeout} s after the window was closed"
    state="main window closed, window server up"
  else
    echo "  the window server exited about ${waited} s after the window was closed"
  fi
  sleep "$settle_seconds"
  measure_memory "$state, ${settle_seconds} s later"
  measure_idle_cpu
  add_summary closed "$state" - "$idle_cpu_seconds"
  stop_calmora
}

echo "calmora: $binary"
echo "private desktop: D-Bus session, Xvfb, openbox (tests/e2e/lib/session.sh)"
e2e_start_desktop 1
echo "display $DISPLAY"

IFS=, read -r -a selected_runs <<<"$only"
for ((round = 1; round <= repeat; round++)); do
  for run in "${selected_runs[@]}"; do
    case $run in
      shown) run_shown ;;
      minimized) run_minimized ;;
      closed) run_closed ;;
      *) echo "memory.sh: unknown run '$run' (shown, minimized, closed)" >&2 ;;
    esac
    echo
  done
done

echo "== summary (whole process tree; MiB = 1024 KiB)"
printf '%-10s %-38s %4s %10s %10s %12s %12s\n' run state proc 'USS MiB' 'PSS MiB' 'visible ms' "CPU s/${idle_seconds}s"
printf '%s\n' "${summary[@]}"
