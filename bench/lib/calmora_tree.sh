# What the benchmarks share: finding calmora's whole process tree, its memory and CPU time, and
# starting and stopping calmora with fresh folders. Sourced after tests/e2e/lib/session.sh.
#
# The caller sets: binary (calmora's path), and for the functions that use them idle_seconds,
# window_timeout and results_file. These functions set calmora_pid, run_tag and the run_* paths.
# measure_memory and measure_idle_cpu measure calmora's tree unless given another root PID (the
# peers' benchmark measures another program's tree with them).

clock_ticks_per_second=$(getconf CLK_TCK)
calmora_pid=
run_tag=calmora-bench-$$

bench_cleanup() {
  [[ -n $calmora_pid ]] && stop_calmora quiet
  e2e_cleanup
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- the process tree ------------------------------------------------------------------------

# Prints the PIDs of calmora ($1) and all its descendants, plus every process that carries this
# run's tag in its environment: a WebKit helper whose parent has exited is reparented away from
# the tree but still belongs to the measurement.
tree_pids() {
  local root=$1 tag=$2
  {
    grep -lzx "CALMORA_BENCH_TAG=$tag" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|tag \1|'
    cat /proc/[0-9]*/stat 2>/dev/null
  } | awk -v root="$root" '
    $1 == "tag" { member[$2] = 1; next }
    {
      # The name in parentheses may hold spaces or parentheses itself: cut up to the last ") ".
      rest = $0
      sub(/.*\) /, "", rest)
      split(rest, field, " ")
      parent[$1] = field[2]
    }
    END {
      if (root in parent) member[root] = 1
      do {
        grown = 0
        for (pid in parent) if (!(pid in member) && (parent[pid] in member)) { member[pid] = 1; grown = 1 }
      } while (grown)
      for (pid in member) if (pid in parent) print pid
    }' | sort -n
}

# The executable's name: /proc/PID/comm cuts names at 15 characters (WebKitWebProces).
process_name() {
  local executable
  executable=$(readlink "/proc/$1/exe" 2>/dev/null) || executable=
  if [[ -n $executable ]]; then
    executable=${executable% (deleted)}
    echo "${executable##*/}"
  else
    cat "/proc/$1/comm" 2>/dev/null || echo '?'
  fi
}

parent_pid() {
  local stat rest ppid
  { stat=$(<"/proc/$1/stat"); } 2>/dev/null || { echo '?'; return; }
  rest=${stat##*) }
  read -r _ ppid _ <<<"$rest"
  echo "$ppid"
}

# Prints "uss_kb pss_kb" for one process.
memory_of() {
  awk '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty):/ { uss += $2 }
       END { printf "%d %d\n", uss, pss }' "/proc/$1/smaps_rollup" 2>/dev/null || echo "0 0"
}

# Prints "pid ticks" (user + system time) for each PID given.
cpu_ticks_of() {
  (($# > 0)) || return 0
  local pid
  local -a files=()
  for pid in "$@"; do files+=("/proc/$pid/stat"); done
  # After the name, the line's third field (the state) comes first: utime (14) and stime (15)
  # are the 12th and 13th of the rest.
  cat "${files[@]}" 2>/dev/null | awk '{ rest = $0; sub(/.*\) /, "", rest); split(rest, field, " ")
                                         print $1, field[12] + field[13] }'
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# Prints one table of the tree's memory and leaves the totals in total_uss_kb/total_pss_kb.
# measure_memory TITLE [ROOT_PID]
measure_memory() {
  local title=$1 root=${2:-$calmora_pid} pid uss pss
  local -a pids
  mapfile -t pids < <(tree_pids "$root" "$run_tag")
  total_uss_kb=0
  total_pss_kb=0
  process_count=${#pids[@]}
  echo "  memory: $title"
  printf '    %8s %8s  %-22s %10s %10s\n' PID PPID PROCESS 'USS MiB' 'PSS MiB'
  for pid in "${pids[@]}"; do
    read -r uss pss < <(memory_of "$pid")
    total_uss_kb=$((total_uss_kb + uss))
    total_pss_kb=$((total_pss_kb + pss))
    printf '    %8s %8s  %-22s %10s %10s\n' "$pid" "$(parent_pid "$pid")" "$(process_name "$pid")" \
      "$(mib "$uss")" "$(mib "$pss")"
  done
  printf '    %8s %8s  %-22s %10s %10s\n' '' '' "total ($process_count processes)" \
    "$(mib "$total_uss_kb")" "$(mib "$total_pss_kb")"
}

# Sums the CPU time the tree spends over $idle_seconds; leaves it in idle_cpu_seconds.
# measure_idle_cpu [ROOT_PID]
measure_idle_cpu() {
  local root=${1:-$calmora_pid} pid ticks spent total_ticks=0 vanished=0
  local -a pids_before pids_after
  declare -A before=() names=()
  mapfile -t pids_before < <(tree_pids "$root" "$run_tag")
  while read -r pid ticks; do
    before[$pid]=$ticks
    names[$pid]=$(process_name "$pid")
  done < <(cpu_ticks_of "${pids_before[@]}")
  sleep "$idle_seconds"
  mapfile -t pids_after < <(tree_pids "$root" "$run_tag")
  echo "  cpu time over ${idle_seconds} s idle:"
  printf '    %8s  %-22s %10s\n' PID PROCESS 'CPU s'
  declare -A seen=()
  while read -r pid ticks; do
    seen[$pid]=1
    # A process that started during the stretch counts with all of its time.
    spent=$((ticks - ${before[$pid]:-0}))
    total_ticks=$((total_ticks + spent))
    printf '    %8s  %-22s %10s\n' "$pid" "${names[$pid]:-$(process_name "$pid")}" \
      "$(awk -v t="$spent" -v hz="$clock_ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')"
  done < <(cpu_ticks_of "${pids_after[@]}")
  for pid in "${!before[@]}"; do [[ -n ${seen[$pid]:-} ]] || vanished=$((vanished + 1)); done
  idle_cpu_seconds=$(awk -v t="$total_ticks" -v hz="$clock_ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')
  printf '    %8s  %-22s %10s  (%s %% of one core)\n' '' total "$idle_cpu_seconds" \
    "$(awk -v s="$idle_cpu_seconds" -v d="$idle_seconds" 'BEGIN { printf "%.2f", d ? 100 * s / d : 0 }')"
  ((vanished == 0)) || echo "    ($vanished process(es) ended during the stretch; their time is not counted)"
}

# --- calmora ---------------------------------------------------------------------------------

# Starts calmora with fresh folders under $E2E_TMP/$1 and, when given, the store contents $2.
start_calmora() {
  local run=$1 store=${2:-} run_root=$E2E_TMP/$1
  run_home=$run_root/home
  run_data=$run_root/data
  run_log=$run_root/calmora.log
  mkdir -p "$run_home" "$run_data" "$run_root/config" "$run_root/cache" "$run_root/state" "$run_root/runtime"
  chmod 700 "$run_root/runtime"
  if [[ -n $store ]]; then
    mkdir -p "$run_data/app.calmora.Calmora"
    printf '%s\n' "$store" >"$run_data/app.calmora.Calmora/calmora_store.json"
  fi
  run_tag=calmora-bench-$$-$run
  start_ms=$(now_ms)
  env HOME="$run_home" XDG_DATA_HOME="$run_data" XDG_CONFIG_HOME="$run_root/config" \
    XDG_CACHE_HOME="$run_root/cache" XDG_STATE_HOME="$run_root/state" XDG_RUNTIME_DIR="$run_root/runtime" \
    CALMORA_BENCH_TAG="$run_tag" "$binary" >"$run_log" 2>&1 &
  # Not handed to e2e_track: stop_calmora ends it, and a tracked PID could be reused by then.
  calmora_pid=$!
  echo "  started calmora (PID $calmora_pid); its log: $run_log"
}

calmora_running() { kill -0 "$calmora_pid" 2>/dev/null; }

report_early_exit() {
  wait "$calmora_pid"
  echo "  calmora ended early with exit code $?; the last lines of its log:"
  tail -n 20 "$run_log" | sed 's/^/    | /'
  calmora_pid=
}

# Waits for the visible main window; sets main_window and visible_after_ms.
wait_main_window() {
  local deadline=$(($(now_ms) + window_timeout * 1000))
  main_window=
  while (($(now_ms) < deadline)); do
    calmora_running || { report_early_exit; return 1; }
    main_window=$(xdotool search --onlyvisible --name '^Calmora$' 2>/dev/null | head -n1)
    if [[ -n $main_window ]]; then
      visible_after_ms=$(($(now_ms) - start_ms))
      echo "  main window $main_window visible ${visible_after_ms} ms after start"
      return 0
    fi
    sleep 0.05
  done
  echo "  no visible window named Calmora after ${window_timeout} s"
  return 1
}

# Asks the window manager to close the window (the same request as the title bar's close
# button), so the core's close rule runs. xdotool's windowclose would destroy the X window.
close_window() {
  if command -v wmctrl >/dev/null; then
    wmctrl -i -c "$1"
  else
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 # openbox's close binding
  fi
}

window_visible() { xdotool search --onlyvisible --name '^Calmora$' 2>/dev/null | grep -qx "$1"; }

ui_pids() {
  local pid
  for pid in $(tree_pids "$calmora_pid" "$run_tag"); do
    [[ $(process_name "$pid") == calmora-ui ]] && echo "$pid"
  done
}

# Ends calmora with SIGTERM (it ends like quit_app), then stops any process of its tree that is
# left, each by PID. With "quiet", reports nothing.
stop_calmora() {
  local quiet=${1:-} pid code
  [[ -n $calmora_pid ]] || return 0
  local -a tree leftovers
  mapfile -t tree < <(tree_pids "$calmora_pid" "$run_tag")
  kill -TERM "$calmora_pid" 2>/dev/null
  for _ in $(seq 100); do calmora_running || break; sleep 0.1; done
  if calmora_running; then
    kill -KILL "$calmora_pid" 2>/dev/null
    [[ -n $quiet ]] || echo "  calmora did not end within 10 s of SIGTERM; killed"
  fi
  wait "$calmora_pid" 2>/dev/null
  code=$?
  [[ -n $quiet ]] || echo "  calmora ended with exit code $code"
  # The window server and WebKit's helpers get a few seconds to follow the core on their own.
  for _ in $(seq 50); do
    leftovers=()
    for pid in "${tree[@]}" $(tree_pids "$calmora_pid" "$run_tag"); do
      [[ $pid != "$calmora_pid" ]] && kill -0 "$pid" 2>/dev/null && leftovers+=("$pid")
    done
    ((${#leftovers[@]} > 0)) || break
    sleep 0.1
  done
  if ((${#leftovers[@]} > 0)); then
    mapfile -t leftovers < <(printf '%s\n' "${leftovers[@]}" | sort -un)
    [[ -n $quiet ]] || for pid in "${leftovers[@]}"; do
      echo "  still running 5 s after calmora ended: $pid $(process_name "$pid"); stopping it"
    done
    kill -TERM "${leftovers[@]}" 2>/dev/null
    sleep 1
    kill -KILL "${leftovers[@]}" 2>/dev/null
  fi
  calmora_pid=
}

# One figure of one run for the summary table: "name value".
record() { [[ -z $results_file ]] || echo "$1 $2" >>"$results_file"; }

# CPU ticks the tree has spent so far: each live process's own time and that of the children it
# has reaped, so a window server that has exited still counts through the core.
tree_cpu_ticks() {
  local -a pids files=()
  local pid
  mapfile -t pids < <(tree_pids "$calmora_pid" "$run_tag")
  for pid in "${pids[@]}"; do files+=("/proc/$pid/stat"); done
  ((${#files[@]} > 0)) || { echo 0; return; }
  cat "${files[@]}" 2>/dev/null | awk '{ rest = $0; sub(/.*\) /, "", rest); split(rest, field, " ")
                                         total += field[12] + field[13] + field[14] + field[15] }
                                       END { print total + 0 }'
}

# USS in KiB of the whole tree now.
tree_uss_kb() {
  local pid uss pss total=0
  for pid in $(tree_pids "$calmora_pid" "$run_tag"); do
    read -r uss pss < <(memory_of "$pid")
    total=$((total + uss))
  done
  echo "$total"
}

ticks_to_seconds() { awk -v t="$1" -v hz="$clock_ticks_per_second" 'BEGIN { printf "%.2f", t / hz }'; }

# Writes a store whose one break comes due $1 seconds from now to stdout; $2 overlays the
# settings, $3 the break's fields (tests/e2e/lib/prepare_store.py).
break_store() {
  local file settings=${2:-'{}'} fields=${3:-'{}'}
  file=$(mktemp "$E2E_TMP/store-XXXXXX")
  python3 "$E2E_LIB/prepare_store.py" "$file" "$1" "$settings" "$fields"
  cat "$file"
  rm -f "$file"
}

visible_break_windows() { xdotool search --onlyvisible --name '^Break Time$' 2>/dev/null | wc -l; }

# Waits up to $2 seconds until exactly $1 break windows are visible.
wait_break_windows() {
  local deadline=$(($(now_ms) + $2 * 1000))
  while (($(now_ms) < deadline)); do
    calmora_running || { report_early_exit; return 1; }
    (($(visible_break_windows) == $1)) && return 0
    sleep 0.05
  done
  echo "  $(visible_break_windows) break window(s) visible after $2 s, not $1"
  return 1
}
