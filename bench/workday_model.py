#!/usr/bin/env python3
"""Lays the default breaks over the default working hours and prices the day with the figures
that bench/workday.sh measured.

Use: workday_model.py DEFAULTS_JSON FIGURES_FILE
FIGURES_FILE holds "name value" lines: waiting_, shown_, warmup_, break_ and cooldown_ figures.
Prints one line for people, then "workday_avg_uss_mib V" and "workday_cpu_s_per_day V" lines.

Each enabled preset comes due once per interval inside the working hours; every break brings
one warm-up (the window server starting) and one cool-down (the window server waiting before it
exits). The main window is open 15 minutes a day; the rest of the day calmora waits."""
import json
import sys

MAIN_WINDOW_SECONDS = 15 * 60


def minutes_of(clock):
    hours, minutes = clock.split(":")
    return int(hours) * 60 + int(minutes)


def working_breaks(defaults):
    hours = defaults["settings"]["workingHours"]
    working_minutes = minutes_of(hours["endTime"]) - minutes_of(hours["startTime"])
    breaks = []
    for preset in defaults["presets"]:
        if preset.get("enabled") and preset.get("intervalMinutes", 0) > 0:
            count = working_minutes // preset["intervalMinutes"]
            breaks.append((preset["name"], count, preset["durationSeconds"]))
    return working_minutes * 60, breaks


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        defaults = json.load(file)
    figures = {}
    with open(sys.argv[2], encoding="utf-8") as file:
        for line in file:
            name, _, value = line.strip().partition(" ")
            if value:
                figures[name] = float(value)

    day_seconds, breaks = working_breaks(defaults)
    count = sum(n for _, n, _ in breaks)
    break_seconds = sum(n * duration for _, n, duration in breaks)
    warmup_seconds = count * figures["warmup_s"]
    cooldown_seconds = count * figures["cooldown_s"]
    shown_seconds = MAIN_WINDOW_SECONDS
    waiting_seconds = day_seconds - break_seconds - warmup_seconds - cooldown_seconds - shown_seconds

    uss_mib_seconds = (waiting_seconds * figures["waiting_uss_mib"] + shown_seconds * figures["shown_uss_mib"]
                       + warmup_seconds * figures["warmup_uss_mib"] + break_seconds * figures["break_uss_mib"]
                       + cooldown_seconds * figures["cooldown_uss_mib"])
    cpu_seconds = (waiting_seconds / 60 * figures["waiting_cpu_s_per_min"]
                   + shown_seconds / 60 * figures["shown_cpu_s_per_min"]
                   + break_seconds / 60 * figures["break_cpu_s_per_min"]
                   + count * (figures["warmup_cpu_s"] + figures["cooldown_cpu_s"]))
    average_uss = uss_mib_seconds / day_seconds
    presets = ", ".join(f"{n} x {name}" for name, n, _ in breaks)
    print(f"  workday of {day_seconds / 3600:g} h: {count} breaks ({presets}), {break_seconds / 60:.0f} min of break "
          f"windows; average USS {average_uss:.1f} MiB, CPU {cpu_seconds:.1f} s a day")
    print(f"workday_avg_uss_mib {average_uss:.2f}")
    print(f"workday_cpu_s_per_day {cpu_seconds:.1f}")


main()
