/*
 * Answers two questions about a break's schedule: whether one local time satisfies it together
 * with the working hours, and whether any time ever could.
 */
#include "core/scheduler/working_hours.hpp"

#include <algorithm>
#include <cstdio>

namespace calmora::scheduler {
namespace {

bool contains(const std::vector<int>& days, int day) { return std::find(days.begin(), days.end(), day) != days.end(); }

}  // namespace

std::string clock_text(int hour, int minute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

bool is_within_windows(const system::LocalTime& time, const model::WorkingHours& hours,
                       const model::BreakDefinition& definition) {
    const std::string clock = clock_text(time.hour, time.minute);
    // Both windows have to hold the time: with 09:00 to 17:00 and 12:00 to 18:00, 16:59 passes and
    // 17:00 does not.
    return contains(hours.active_days, time.weekday) && contains(definition.active_days, time.weekday) &&
           clock >= hours.start_time && clock < hours.end_time && clock >= definition.start_time &&
           clock < definition.end_time;
}

bool windows_can_meet(const model::WorkingHours& hours, const model::BreakDefinition& definition) {
    const bool shared_day = std::any_of(hours.active_days.begin(), hours.active_days.end(),
                                        [&](int day) { return contains(definition.active_days, day); });
    // The overlap runs from the later start to the earlier end: 09:00 to 12:00 against 12:00 to
    // 13:00 gives 12:00 < 12:00, so they never meet.
    const std::string& latest_start = std::max(hours.start_time, definition.start_time);
    const std::string& earliest_end = std::min(hours.end_time, definition.end_time);
    return shared_day && latest_start < earliest_end;
}

}  // namespace calmora::scheduler
