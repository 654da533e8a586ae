#!/usr/bin/env bash
# Measures what a break window costs while it counts down: USS of calmora's whole process tree
# (per process and per kind of process) and the CPU time the tree spends, on one or several
# 1920x1080 screens of a private headless desktop (tests/e2e/lib/session.sh; Xvfb for one
# screen, Xorg's dummy driver for several). calmora starts minimized with a store whose one break
# (two minutes, one-minute skip lock, shown on every screen) comes due a few seconds later; the
# measurement starts once every screen shows its break window.
#
# Use: bench/break_window.sh [--screens N] [--seconds N] [--settle-seconds N] [--repeat N]
#                            [--reduced-motion] [--results FILE]
# --results appends "break_<N>screen_uss_mib", "break_<N>screen_cpu_s_per_min" and the USS of
# each kind of process ("break_<N>screen_web_uss_mib" ...) to FILE, one line per run.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

screens=1
idle_seconds=30
settle_seconds=5
repeat=1
reduced_motion=false
results_file=

while (($# > 0)); do
  case $1 in
    --screens) screens=${2:?}; shift 2 ;;
    --seconds) idle_seconds=${2:?}; shift 2 ;;
    --settle-seconds) settle_seconds=${2:?}; shift 2 ;;
    --repeat) repeat=${2:?}; shift 2 ;;
    --reduced-motion) reduced_motion=true; shift ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "break_window.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for number in "$screens" "$idle_seconds" "$settle_seconds" "$repeat"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "break_window.sh: '$number' is not a positive whole number" >&2; exit 2; }
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib/session.sh
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
binary=$E2E_BUILD/calmora
[[ -x $binary ]] || { echo "break_window.sh: $binary is not built (make build)" >&2; exit 1; }
arguments=(--screens "$screens" --seconds "$idle_seconds" --settle-seconds "$settle_seconds" --repeat "$repeat")
[[ $reduced_motion == true ]] && arguments+=(--reduced-motion)
e2e_begin "${arguments[@]}" ${results_file:+--results "$results_file"}
# shellcheck source=lib/calmora_tree.sh
source "$bench_dir/lib/calmora_tree.sh"
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# The kind of a process of the tree, for the per-kind USS.
process_kind() {
  case $(process_name "$1") in
    calmora) echo core ;;
    calmora-ui) echo ui ;;
    WebKitWebProcess) echo web ;;
    WebKitNetworkProcess) echo network ;;
    *) echo other ;;
  esac
}

measure_break() {
  local figure=break_${screens}screen
  [[ $reduced_motion == true ]] && figure+=_still
  local settings="{\"displayTarget\": \"all\", \"startMinimized\": true, \"showSystemTrayIcon\": true, \"reducedMotion\": $reduced_motion}"
  start_calmora "$figure" "$(break_store 5 "$settings" '{"durationSeconds": 120, "skipAfterSeconds": 60}')"
  if ! wait_break_windows "$screens" 30; then stop_calmora; return; fi
  sleep "$settle_seconds"
  measure_memory "break on $screens screen(s), ${settle_seconds} s after the windows appeared"
  declare -A kind_kb=([core]=0 [ui]=0 [web]=0 [network]=0 [other]=0)
  local pid uss pss kind
  for pid in $(tree_pids "$calmora_pid" "$run_tag"); do
    read -r uss pss < <(memory_of "$pid")
    kind=$(process_kind "$pid")
    kind_kb[$kind]=$((kind_kb[$kind] + uss))
  done
  measure_idle_cpu
  local cpu_per_minute
  cpu_per_minute=$(awk -v s="$idle_cpu_seconds" -v d="$idle_seconds" 'BEGIN { printf "%.2f", 60 * s / d }')
  echo "  => $screens screen(s): $(mib "$total_uss_kb") MiB USS, $cpu_per_minute s CPU a minute"
  record "${figure}_uss_mib" "$(mib "$total_uss_kb")"
  record "${figure}_cpu_s_per_min" "$cpu_per_minute"
  for kind in core ui web network; do record "${figure}_${kind}_uss_mib" "$(mib "${kind_kb[$kind]}")"; done
  stop_calmora
}

echo "calmora: $binary"
if ((screens == 1)); then
  E2E_SCREEN=${BENCH_SCREEN:-1920x1080x24} e2e_start_desktop 1
else
  e2e_start_desktop "$screens"
fi
echo "display $DISPLAY, $screens screen(s) of 1920x1080, reduced motion $reduced_motion"
for ((round = 1; round <= repeat; round++)); do
  echo "== round $round"
  measure_break
done
