#!/usr/bin/env python3
"""Prints the benchmark table from the "name value" lines that bench/run.sh gathered: the median
and maximum of each figure over the runs, the figure before the performance work and the aim."""
import statistics
import sys

# name, what it is, unit, before, aim. "Before" figures were measured on the same kind of
# headless desktop before the rendering, scheduling and store changes; those of the break windows
# and the workday with the build before the stepped break motion, on the same busy two-core
# machine as the figures after it (medians of two or three runs; in brackets the figures first
# measured on a quiet one).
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
    ("break_1screen_cpu_s_per_min", "break window, one 1920x1080 screen: CPU", "s/min", "17.2 (11.0 idle box)", "<= 1.0"),
    ("break_3screen_cpu_s_per_min", "break windows, three screens: CPU", "s/min", "31.4 (20.6 idle box)", "<= 2.0"),
    ("break_1screen_still_cpu_s_per_min", "break window, one screen, reduced motion: CPU", "s/min", "~1.3", "the floor"),
    ("break_1screen_uss_mib", "break window, one screen: USS, whole tree", "MiB", "80.6, 100.4 max", "less"),
    ("break_1screen_web_uss_mib", "  of which the web process", "MiB", "63.7", "less"),
    ("break_1screen_network_uss_mib", "  of which the network process", "MiB", "11.4", "less"),
    ("break_1screen_ui_uss_mib", "  of which the window server", "MiB", "23.6", "less"),
    ("break_3screen_uss_mib", "break windows, three screens: USS", "MiB", "92.2, 95.3 max", "less"),
    ("peer_workrave_break_cpu_s_per_min", "Workrave, a break on one screen: CPU", "s/min", "0.10-0.12 (by hand)", "-"),
    ("peer_workrave_break_uss_mib", "Workrave, a break on one screen: USS", "MiB", "14-22 (by hand)", "-"),
    ("peer_safeeyes_break_cpu_s_per_min", "Safe Eyes, a break on one screen: CPU", "s/min", "0.06-0.08 (by hand)", "-"),
    ("peer_safeeyes_break_uss_mib", "Safe Eyes, a break on one screen: USS", "MiB", "49-51 (by hand)", "-"),
    ("workday_waiting_cpu_s_per_min", "workday: waiting, CPU", "s/min", "0.07", "keep"),
    ("workday_warmup_cpu_s", "workday: warm-up before a break, CPU", "s", "1.21", "-"),
    ("workday_warmup_uss_mib", "workday: warm-up before a break, USS", "MiB", "16.8", "-"),
    ("workday_break_cpu_s_per_min", "workday: a break on one screen, CPU", "s/min", "17.7", "-"),
    ("workday_break_uss_mib", "workday: a break on one screen, USS", "MiB", "76.2", "-"),
    ("workday_cooldown_cpu_s", "workday: cool-down after a break, CPU", "s", "0.10", "-"),
    ("workday_cooldown_uss_mib", "workday: cool-down after a break, USS", "MiB", "17.2", "-"),
    ("workday_shown_cpu_s_per_min", "workday: main window shown, CPU", "s/min", "1.06 (0.56-0.70 idle)", "<= 0.5"),
    ("workday_avg_uss_mib", "workday: average USS over the working hours", "MiB", "14.4", "<= 15"),
    ("workday_cpu_s_per_day", "workday: CPU over the working hours", "s/day", "1432", "<= 60"),
    ("soak_cycles", "soak: break cycles run", "", "-", ">= 300"),
    ("soak_uss_growth_kib", "soak: core USS, after the last minus the first", "KiB", "-", "<= 64"),
    ("soak_dirty_growth_kib", "  of which written pages (heap, relocations)", "KiB", "-", "<= 64"),
    ("soak_fd_growth", "soak: core descriptors, last minus first", "", "-", "0"),
    ("soak_leftover_processes", "soak: processes left besides the core", "", "-", "0"),
    ("pause_renames_per_12h", "12-hour pause: store file replacements", "", "43200", "cheap"),
    ("pause_fsyncs_per_12h", "12-hour pause: fsync calls", "", "86400", "cheap"),
]


def number(text):
    value = float(text)
    return f"{value:.0f}" if value >= 100 or value == int(value) else f"{value:.2f}"


# Who measures a break on one screen under which figure names (bench/break_window.sh, bench/peers.sh).
BREAK_FIGURES = [
    ("Calmora", "break_1screen_cpu_s_per_min", "break_1screen_uss_mib"),
    ("Workrave", "peer_workrave_break_cpu_s_per_min", "peer_workrave_break_uss_mib"),
    ("Safe Eyes", "peer_safeeyes_break_cpu_s_per_min", "peer_safeeyes_break_uss_mib"),
]
# Calmora's break against Workrave's in the same run: at most this many times its CPU and its USS.
AIM_CPU_RATIO = 1.5
AIM_USS_RATIO = 1.0


def median_of(samples, name):
    values = samples.get(name)
    return statistics.median(values) if values else None


def print_beside_peers(samples):
    """Our break on one screen beside the peers' from the same run, and the ratios to Workrave's."""
    medians = {who: (median_of(samples, cpu), median_of(samples, uss)) for who, cpu, uss in BREAK_FIGURES}
    if all(medians[who] == (None, None) for who in medians if who != "Calmora"):
        return
    print()
    print("== a break on one 1920x1080 screen, beside the peers (medians)")
    print(f"{'':<12} {'CPU s/min':>10} {'USS MiB':>10}")
    for who, (cpu, uss) in medians.items():
        print(f"{who:<12} {number(cpu) if cpu is not None else '-':>10} {number(uss) if uss is not None else '-':>10}")
    ours_cpu, ours_uss = medians["Calmora"]
    theirs_cpu, theirs_uss = medians["Workrave"]
    for what, ours, theirs, aim in (("CPU", ours_cpu, theirs_cpu, AIM_CPU_RATIO),
                                    ("USS", ours_uss, theirs_uss, AIM_USS_RATIO)):
        if ours is None or theirs is None:
            print(f"Calmora / Workrave {what}: - (a figure is missing)")
        elif theirs == 0:
            print(f"Calmora / Workrave {what}: - (Workrave's median is 0; aim <= {aim:g})")
        else:
            print(f"Calmora / Workrave {what}: {ours / theirs:.2f} (aim <= {aim:g})")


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
    for screens, other in (("break_1screen_uss_mib", "break_3screen_uss_mib"),):
        one, three = samples.get(screens), samples.get(other)
        if one and three:
            extra = (statistics.median(three) - statistics.median(one)) / 2
            print(f"each screen beyond the first (medians): {extra:+.1f} MiB USS")
    shown, one = samples.get("shown_uss_mib"), samples.get("break_1screen_uss_mib")
    if shown and one:
        print(f"a break on one screen minus the main window shown (medians): "
              f"{statistics.median(one) - statistics.median(shown):+.1f} MiB USS")
    minimized = samples.get("minimized_uss_mib")
    closed = samples.get("closed_uss_mib")
    if minimized and closed:
        difference = statistics.median(closed) - statistics.median(minimized)
        print(f"closed minus never-shown USS (medians): {difference:+.2f} MiB (aim: within 0.5)")
    print_beside_peers(samples)


main()
