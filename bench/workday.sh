#!/usr/bin/env bash
# Measures each state a working day passes through and combines them into what the whole day
# costs: the average USS of calmora's process tree over the working hours and the CPU seconds it
# spends in them. In a private headless desktop with one 1920x1080 screen:
#   waiting   started minimized, no window: USS and CPU a minute
#   warm-up   from the end of waiting to the break window on screen (the window server starts a
#             few seconds before a break): CPU and USS, once per break
#   break     the break window counting down: CPU a second of break, USS
#   cool-down from the break window's end to the window server's exit: CPU and USS, once per break
#   shown     the main window on screen, its countdown running: USS and CPU a minute
# bench/workday_model.py then lays the default presets over the default working hours (the main
# window open 15 minutes a day) and prints one line for the day.
#
# Use: bench/workday.sh [--wait-seconds N] [--break-seconds N] [--shown-seconds N] [--repeat N]
#                       [--results FILE]
# --results appends one "workday_<figure> value" line per figure and run to FILE.
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

wait_seconds=30
break_seconds=60
shown_seconds=30
settle_seconds=5
repeat=1
results_file=
window_timeout=60

while (($# > 0)); do
  case $1 in
    --wait-seconds) wait_seconds=${2:?}; shift 2 ;;
    --break-seconds) break_seconds=${2:?}; shift 2 ;;
    --shown-seconds) shown_seconds=${2:?}; shift 2 ;;
    --repeat) repeat=${2:?}; shift 2 ;;
    --results) results_file=${2:?}; shift 2 ;;
    *) echo "workday.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for number in "$wait_seconds" "$break_seconds" "$shown_seconds" "$repeat"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "workday.sh: '$number' is not a positive whole number" >&2; exit 2; }
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib/session.sh
# A release build, as users run it (the tests use their automation build).
: "${CALMORA_BUILD_DIR:=$bench_dir/../build}"
export CALMORA_BUILD_DIR
source "$bench_dir/../tests/e2e/lib/session.sh"
binary=$E2E_BUILD/calmora
[[ -x $binary ]] || { echo "workday.sh: $binary is not built (make build)" >&2; exit 1; }
e2e_begin --wait-seconds "$wait_seconds" --break-seconds "$break_seconds" --shown-seconds "$shown_seconds" \
  --repeat "$repeat" ${results_file:+--results "$results_file"}
# shellcheck source=lib/calmora_tree.sh
source "$bench_dir/lib/calmora_tree.sh"
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# This round's figures, "name value" lines.
figures=
figure() {
  figures+="$1 $2"$'\n'
  record "workday_$1" "$2"
}

# Samples the tree's USS every half second while "$@" fails; leaves the mean in mean_uss_kb.
sample_uss_until() {
  local sum=0 count=0
  until "$@"; do
    calmora_running || return 1
    sum=$((sum + $(tree_uss_kb)))
    count=$((count + 1))
    sleep 0.5
  done
  mean_uss_kb=$((count ? sum / count : $(tree_uss_kb)))
}

window_server_running() { [[ -n $(ui_pids) ]]; }
break_window_shown() { (($(visible_break_windows) > 0)); }
break_window_gone() { (($(visible_break_windows) == 0)); }
window_server_gone() { ! window_server_running; }

seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1000 }'; }

run_break_cycle() {
  echo "== waiting, then one break of $break_seconds s on one screen"
  # The window server starts 3 s before the due time: the waiting stretch ends just before that.
  # Nobody touches the bench's desktop, so from the third round on its idle time passes the
  # five minutes after which a due break is postponed: idle handling is off.
  local due_in=$((settle_seconds + wait_seconds + 4))
  start_calmora cycle "$(break_store "$due_in" '{"displayTarget": "primary", "startMinimized": true, "showSystemTrayIcon": true, "idleEnabled": false}' \
    "{\"durationSeconds\": $break_seconds, \"skipAfterSeconds\": $break_seconds}")"
  sleep "$settle_seconds"
  calmora_running || { report_early_exit; return 1; }
  local ticks0 ticks1 ticks2 ticks3 t1 t2 t3
  ticks0=$(tree_cpu_ticks)
  local waiting_uss_kb
  waiting_uss_kb=$(tree_uss_kb)
  sleep "$wait_seconds"
  ticks1=$(tree_cpu_ticks)
  t1=$(now_ms)
  figure waiting_uss_mib "$(mib "$waiting_uss_kb")"
  figure waiting_cpu_s_per_min "$(awk -v t=$((ticks1 - ticks0)) -v hz="$clock_ticks_per_second" -v s="$wait_seconds" \
    'BEGIN { printf "%.3f", 60 * t / hz / s }')"

  e2e_wait_until $((due_in + 10)) window_server_running || { echo "  no window server before the break"; stop_calmora; return 1; }
  sample_uss_until break_window_shown || { report_early_exit; return 1; }
  ticks2=$(tree_cpu_ticks)
  t2=$(now_ms)
  figure warmup_uss_mib "$(mib "$mean_uss_kb")"
  figure warmup_cpu_s "$(ticks_to_seconds $((ticks2 - ticks1)))"
  figure warmup_s "$(seconds_between "$t1" "$t2")"

  sample_uss_until break_window_gone || { report_early_exit; return 1; }
  ticks3=$(tree_cpu_ticks)
  t3=$(now_ms)
  figure break_uss_mib "$(mib "$mean_uss_kb")"
  figure break_cpu_s_per_min "$(awk -v t=$((ticks3 - ticks2)) -v hz="$clock_ticks_per_second" -v ms=$((t3 - t2)) \
    'BEGIN { printf "%.3f", 60 * t / hz / (ms / 1000) }')"

  sample_uss_until window_server_gone || { report_early_exit; return 1; }
  figure cooldown_uss_mib "$(mib "$mean_uss_kb")"
  figure cooldown_cpu_s "$(ticks_to_seconds $(($(tree_cpu_ticks) - ticks3)))"
  figure cooldown_s "$(seconds_between "$t3" "$(now_ms)")"
  stop_calmora
}

run_shown() {
  echo "== the main window shown"
  start_calmora shown
  wait_main_window || { stop_calmora; return 1; }
  sleep "$settle_seconds"
  local ticks0 uss_kb
  uss_kb=$(tree_uss_kb)
  ticks0=$(tree_cpu_ticks)
  sleep "$shown_seconds"
  figure shown_uss_mib "$(mib "$uss_kb")"
  figure shown_cpu_s_per_min "$(awk -v t=$(($(tree_cpu_ticks) - ticks0)) -v hz="$clock_ticks_per_second" -v s="$shown_seconds" \
    'BEGIN { printf "%.3f", 60 * t / hz / s }')"
  stop_calmora
}

echo "calmora: $binary"
E2E_SCREEN=1920x1080x24 e2e_start_desktop 1
for ((round = 1; round <= repeat; round++)); do
  figures=
  if ! run_break_cycle || ! run_shown; then continue; fi
  printf '%s' "$figures" | sed 's/^/  /'
  day=$(python3 "$bench_dir/workday_model.py" "$E2E_ROOT/host/core/model/defaults.json" <(printf '%s' "$figures")) ||
    continue
  echo "$day" | sed -n '1p'
  while read -r name value; do record "$name" "$value"; done < <(echo "$day" | sed '1d')
done
