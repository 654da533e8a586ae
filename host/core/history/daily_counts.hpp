#pragma once
// Outcomes counted per calendar day in one time zone: what the dashboard shows, and all that
// the core keeps of the history while it runs.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/history/history_file.hpp"
#include "core/system/time_zones.hpp"

namespace calmora::history {

// Days since 1970-01-01 in the proleptic Gregorian calendar, for counting across months.
using DayNumber = std::int32_t;

DayNumber day_number(const system::LocalDate& date);
system::LocalDate date_of(DayNumber day);
// "YYYY-MM-DD"; parsing takes exactly that form of a real date.
std::string format_day(DayNumber day);
std::optional<DayNumber> parse_day(std::string_view text);

// The day of `instant` in `zone`; nothing outside the range of dates the zone database knows.
std::optional<DayNumber> day_of(Instant instant, const system::TimeZone& zone);

using OutcomeCounts = std::array<std::uint32_t, outcome_count>;

class DailyCounts {
public:
    void add(DayNumber day, Outcome outcome);
    void add_all(const std::vector<HistoryRecord>& records, const system::TimeZone& zone);

    // The counts of one day: zero for a day without outcomes.
    OutcomeCounts on(DayNumber day) const;
    // The earliest day with an outcome.
    std::optional<DayNumber> first_day() const;
    // Every day from `from` to `to`, both included: [{"date": …, "<outcome>": count, …}, …].
    nlohmann::json range_json(DayNumber from, DayNumber to) const;

private:
    std::map<DayNumber, OutcomeCounts> m_days;
};

}  // namespace calmora::history
