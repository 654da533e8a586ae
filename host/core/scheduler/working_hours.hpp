#pragma once
// Whether a moment lies inside the working hours and a break's own days and hours. Times of day
// are "HH:MM" texts compared as text, which is time order for zero-padded values: starts are
// inclusive, ends exclusive, at whole minutes.

#include <string>

#include "core/model/records.hpp"
#include "core/system/time_zones.hpp"

namespace calmora::scheduler {

// "HH:MM" on the 24-hour clock.
std::string clock_text(int hour, int minute);

bool is_within_windows(const system::LocalTime& time, const model::WorkingHours& hours,
                       const model::BreakDefinition& definition);

// False when no moment at all can be inside both windows (no shared weekday, or the latest start
// is not before the earliest end), so a search for one can stop before it starts.
bool windows_can_meet(const model::WorkingHours& hours, const model::BreakDefinition& definition);

}  // namespace calmora::scheduler
