#!/usr/bin/env python3
"""Prints the benchmark table from the "name value" lines that bench/run.sh gathered: the median
and maximum of each figure over the runs, the figure before the performance work and the aim."""
import statistics
import sys

# name, what it is, unit, before, aim. "Before" figures were measured on the same kind of
# headless desktop before the rendering, scheduling and store changes.
ROWS = [
    ("break_warm_ms", "due time to break window mapped, warm", "ms", "845 median, 930 max", "<= 300 median, <= 600 max"),
    ("break_cold_ms", "due time to break window mapped, cold", "ms", "937 median, 1165 max", "<= 300 median, <= 600 max"),
    ("shown_uss_mib", "main window shown: USS, whole tree", "MiB", "185-205", "<= 100"),
    ("shown_cpu_s_per_min", "main window shown: CPU while counting down", "s/min", "1.6-1.9", "<= 0.5"),
    ("shown_visible_ms", "start to main window visible", "ms", "680-824", "<= 400 median"),
    ("minimized_uss_mib", "waiting, no window ever shown: USS", "MiB", "2.6-2.7", "keep"),
    ("minimized_cpu_s_per_min", "waiting, no window ever shown: CPU", "s/min", "~0.01", "keep"),
    ("closed_uss_mib", "main window closed, window server gone: USS", "MiB", "-", "never-shown + 0.5"),
    ("closed_cpu_s_per_min", "main window closed, window server gone: CPU", "s/min", "-", "keep"),
    ("pause_renames_per_12h", "12-hour pause: store file replacements", "", "43200", "cheap"),
    ("pause_fsyncs_per_12h", "12-hour pause: fsync calls", "", "86400", "cheap"),
]


def number(text):
    value = float(text)
    return f"{value:.0f}" if value >= 100 or value == int(value) else f"{value:.2f}"


def main():
    samples = {}
    with open(sys.argv[1], encoding="utf-8") as lines:
        for line in lines:
            name, _, value = line.strip().partition(" ")
            if value:
                samples.setdefault(name, []).append(float(value))
    runs = sys.argv[2] if len(sys.argv) > 2 else "?"
    print(f"== Calmora benchmarks (median and max over up to {runs} runs each)")
    header = f"{'figure':<46} {'unit':<6} {'median':>8} {'max':>8} {'n':>3}  {'before':<22} aim"
    print(header)
    print("-" * len(header))
    for name, title, unit, before, aim in ROWS:
        values = samples.get(name, [])
        median = number(statistics.median(values)) if values else "-"
        top = number(max(values)) if values else "-"
        print(f"{title:<46} {unit:<6} {median:>8} {top:>8} {len(values):>3}  {before:<22} {aim}")
    minimized = samples.get("minimized_uss_mib")
    closed = samples.get("closed_uss_mib")
    if minimized and closed:
        difference = statistics.median(closed) - statistics.median(minimized)
        print(f"closed minus never-shown USS (medians): {difference:+.2f} MiB (aim: within 0.5)")


main()
