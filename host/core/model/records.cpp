/*
 * Turns loosely typed JSON records into plain structs that always have a value or an explicit
 * "none" for each field. Control runs in layers: the record readers call the field readers, these
 * look the key up with `member`, and whole numbers go on through `whole_number`. A field reader
 * reports a missing key and a wrong type alike as `nullopt`, so the choice of a fallback stays
 * with the record readers. Nothing here changes the JSON or keeps state. Limits that depend on
 * another field make the order of some assignments matter.
 */
#include "core/model/records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calmora::model {

using nlohmann::json;

namespace {

// The pointer leads into `object` itself, so it is good only while that JSON lives unchanged. A
// key that holds JSON null gives a non-null pointer; the type checks of the callers then turn it
// into absent.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Gives 3 for both 3 and 3.0, and nothing for 3.5, "3" or true.
std::optional<std::int64_t> whole_number(const json& value) {
    // An unsigned number beyond the signed range would wrap to a negative one.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    // nlohmann counts unsigned numbers as integers too, so this line also takes those that passed
    // the range check above.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Below 9.0e15, which is under 2^53, a double holds each whole number exactly and the cast
        // cannot overflow. The finite test comes first because infinity equals its own floor.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> read_bool(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value && value->is_boolean()) return value->get<bool>();
    return std::nullopt;
}

std::optional<std::int64_t> read_integer(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? whole_number(*value) : std::nullopt;
}

// Takes integer and floating JSON numbers alike; a very large integer may be rounded to the
// nearest double.
std::optional<double> read_number(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value && value->is_number()) return value->get<double>();
    return std::nullopt;
}

std::optional<std::string> read_text(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value && value->is_string()) return value->get<std::string>();
    return std::nullopt;
}

// `nullopt` means there is no list, an empty vector means a list without a usable day. Order and
// duplicates are kept: [1, 7, 3.0, "2", 1] reads as {1, 3, 1}.
std::optional<std::vector<int>> read_days(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_array()) return std::nullopt;
    // A list is a list: elements that are not whole numbers 0..6 are left out, the rest kept.
    std::vector<int> days;
    for (const auto& element : *value) {
        auto day = whole_number(element);
        if (day && *day >= 0 && *day <= 6) days.push_back(static_cast<int>(*day));
    }
    return days;
}

GlobalSettings read_settings(const json& record, const std::string& system_timezone) {
    GlobalSettings s;
    // Set before the record is looked at, because the struct's own default has no days and empty
    // times. It stays in force unless the record holds a `workingHours` object.
    s.working_hours = WorkingHours{{1, 2, 3, 4, 5}, "09:00", "18:00", system_timezone};
    s.launch_at_startup = read_bool(record, "launchAtStartup").value_or(s.launch_at_startup);
    s.start_minimized = read_bool(record, "startMinimized").value_or(s.start_minimized);
    s.show_system_tray_icon = read_bool(record, "showSystemTrayIcon").value_or(s.show_system_tray_icon);
    s.sound_enabled = read_bool(record, "soundEnabled").value_or(s.sound_enabled);
    s.sound_volume = read_integer(record, "soundVolume").value_or(s.sound_volume);
    s.sound_type = read_text(record, "soundType").value_or(s.sound_type);
    // The cap applies after the default is filled in: 100000 becomes 86400, an absent field stays
    // 60.
    s.default_skip_lock_duration =
        std::min(read_integer(record, "defaultSkipLockDuration").value_or(s.default_skip_lock_duration),
                 max_break_duration_seconds);
    s.fullscreen_break_mode = read_bool(record, "fullscreenBreakMode").value_or(s.fullscreen_break_mode);
    s.reduced_motion = read_bool(record, "reducedMotion").value_or(s.reduced_motion);
    if (const json* hours = member(record, "workingHours"); hours && hours->is_object()) {
        // A stored record replaces the default whole: its missing fields stay missing (no days,
        // empty times, the system's zone), exactly as the stored JSON says.
        s.working_hours.active_days = read_days(*hours, "activeDays").value_or(std::vector<int>{});
        s.working_hours.start_time = read_text(*hours, "startTime").value_or("");
        s.working_hours.end_time = read_text(*hours, "endTime").value_or("");
        s.working_hours.timezone = read_text(*hours, "timezone").value_or("");
    }
    s.idle_enabled = read_bool(record, "idleEnabled").value_or(s.idle_enabled);
    s.idle_threshold_minutes = read_integer(record, "idleThresholdMinutes").value_or(s.idle_threshold_minutes);
    // Absent and unknown differ here: without a text the struct's `postpone` stays, while an
    // unknown text such as "Pause" (the match is case-sensitive) selects `start_anyway`.
    if (const auto behavior = read_text(record, "idleBehavior"))
        s.idle_behavior = *behavior == "postpone" ? IdleBehavior::postpone
                          : *behavior == "pause"  ? IdleBehavior::pause
                                                  : IdleBehavior::start_anyway;
    if (const auto target = read_text(record, "displayTarget"))
        s.display_target = *target == "all"        ? DisplayTarget::all
                           : *target == "selected" ? DisplayTarget::selected
                                                   : DisplayTarget::primary;
    s.selected_monitor_name = read_text(record, "selectedMonitorName");
    s.count_away_as_break = read_bool(record, "countAwayAsBreak").value_or(s.count_away_as_break);
    s.count_idle_as_break = read_bool(record, "countIdleAsBreak").value_or(s.count_idle_as_break);
    s.hold_during_calls = read_bool(record, "holdDuringCalls").value_or(s.hold_during_calls);
    s.hold_during_fullscreen = read_bool(record, "holdDuringFullscreen").value_or(s.hold_during_fullscreen);
    // An absent field takes the default 30, while a stored 0 becomes 1 and a stored 500 becomes
    // 240.
    s.longest_hold_minutes = std::clamp(read_integer(record, "longestHoldMinutes").value_or(s.longest_hold_minutes),
                                        min_longest_hold_minutes, max_longest_hold_minutes);
    s.wait_for_typing_pause = read_bool(record, "waitForTypingPause").value_or(s.wait_for_typing_pause);
    s.allow_postponing = read_bool(record, "allowPostponing").value_or(s.allow_postponing);
    s.postpone_minutes = std::clamp(read_integer(record, "postponeMinutes").value_or(s.postpone_minutes),
                                    min_postpone_minutes, max_postpone_minutes);
    s.postpones_in_a_row = std::clamp(read_integer(record, "postponesInARow").value_or(s.postpones_in_a_row),
                                      min_postpones_in_a_row, max_postpones_in_a_row);
    s.strict_breaks = read_bool(record, "strictBreaks").value_or(s.strict_breaks);
    s.show_break_ideas = read_bool(record, "showBreakIdeas").value_or(s.show_break_ideas);
    s.break_windows_follow_theme = read_bool(record, "breakWindowsFollowTheme").value_or(s.break_windows_follow_theme);
    s.fade_in_break_windows = read_bool(record, "fadeInBreakWindows").value_or(s.fade_in_break_windows);
    return s;
}

// Accepts any JSON value; a non-object yields a break whose empty id makes `schedulable()` false.
BreakDefinition read_break(const json& record) {
    BreakDefinition b;
    b.id = read_text(record, "id").value_or("");
    b.name = read_text(record, "name").value_or("");
    b.description = read_text(record, "description").value_or("");
    b.icon = read_text(record, "icon").value_or("");
    b.enabled = read_bool(record, "enabled").value_or(false);
    b.interval_minutes = read_integer(record, "intervalMinutes");
    b.duration_seconds = read_integer(record, "durationSeconds");
    // Must run before the skip lock is read, which is limited by this already capped value.
    if (b.duration_seconds) b.duration_seconds = std::min(*b.duration_seconds, max_break_duration_seconds);
    // A lock past the break's end would lock nothing more: the break ends first.
    b.skip_after_seconds = read_integer(record, "skipAfterSeconds");
    // With a duration of 20, a lock of 30 becomes 20. A missing or negative duration counts as 0,
    // so the same lock becomes 0. An absent lock stays none.
    if (b.skip_after_seconds)
        b.skip_after_seconds =
            std::min(*b.skip_after_seconds, std::max<std::int64_t>(0, b.duration_seconds.value_or(0)));
    b.sound_enabled = read_bool(record, "soundEnabled").value_or(false);
    b.active_days = read_days(record, "activeDays").value_or(std::vector<int>{});
    b.start_time = read_text(record, "startTime").value_or("");
    b.end_time = read_text(record, "endTime").value_or("");
    return b;
}

std::vector<BreakDefinition> read_breaks(const json& list) {
    std::vector<BreakDefinition> breaks;
    if (!list.is_array()) return breaks;
    breaks.reserve(list.size());
    // Unusable elements are kept, so positions in the result match those in `list`; callers filter
    // with `schedulable()`.
    for (const auto& element : list) breaks.push_back(read_break(element));
    return breaks;
}

}  // namespace calmora::model
