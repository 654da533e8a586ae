#!/usr/bin/env bash
# Runs every benchmark of this folder and prints one table: each figure with its median and
# maximum over the runs, beside the figure measured before the performance work and the aim.
#
# Use: bench/run.sh [--runs N]   (default 3; each run of memory.sh and of workday.sh takes about
# two minutes, and soak.sh about twenty-five minutes once)
# This is a measurement, not a test: it asserts no figures.
set -uo pipefail

runs=3
while (($# > 0)); do
  case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    *) echo "run.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
results=$(mktemp "${TMPDIR:-/tmp}/calmora-bench-XXXXXX")
trap 'rm -f "$results"' EXIT

"$bench_dir/memory.sh" --repeat "$runs" --results "$results"
echo
"$bench_dir/break_latency.sh" --runs "$runs" --results "$results"
echo
"$bench_dir/pause_writes.sh" --results "$results"
echo
"$bench_dir/break_window.sh" --screens 1 --repeat "$runs" --results "$results"
echo
"$bench_dir/peers.sh" --repeat "$runs" --results "$results"
echo
"$bench_dir/break_window.sh" --screens 1 --reduced-motion --repeat "$runs" --results "$results"
echo
"$bench_dir/break_window.sh" --screens 3 --repeat "$runs" --results "$results"
echo
"$bench_dir/workday.sh" --repeat "$runs" --results "$results"
echo
"$bench_dir/soak.sh" --results "$results"
echo
python3 "$bench_dir/summary.py" "$results" "$runs"
