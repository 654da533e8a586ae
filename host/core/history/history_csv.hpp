#pragma once
// The history as a spreadsheet reads it: one row per outcome with the date and time in the
// user's zone, the break's name and the outcome.

#include <string>
#include <vector>

#include "core/history/outcome.hpp"
#include "core/system/time_zones.hpp"

namespace calmora::history {

// "date,time,break,outcome" and a row per outcome ("2025-01-15,09:30,Water,taken"), lines ending
// in CRLF; a field with a comma, a quote or a line break is quoted, its quotes doubled. A name
// loses its control characters (but tab and line breaks) and one that starts with "=", "+", "-",
// "@", a tab or a carriage return gets a leading "'", so no spreadsheet evaluates it.
std::string history_csv(const std::vector<BreakOutcome>& outcomes, const system::TimeZone& zone);

}  // namespace calmora::history
