/*
 * Converts between calendar dates and day numbers, and tallies outcomes per day in an ordered map.
 * Records enter through add_all, which turns each instant into a day of the given zone and skips
 * those without one. range_json reads the tallies back, with zeros for days that have none.
 */
#include "core/history/daily_counts.hpp"

#include <cstdio>

namespace calmora::history {

using nlohmann::json;

// The civil-calendar conversions count in eras of 400 years, whose days repeat exactly.
DayNumber day_number(const system::LocalDate& date) {
    // Years run from March here, so a leap day comes last; January and February belong to the year
    // before.
    const int year = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero; subtracting 399 first rounds down instead, so year -1 falls
    // in era -1.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = year - era * 400;
    // Days since 1 March: 1 April is month 1, so (153 + 2) / 5 + 1 - 1 = 31.
    const int day_of_year = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 1970-01-01 is day 135080 of era 4, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

system::LocalDate date_of(DayNumber day) {
    const int shifted = day + 719468;
    const int era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int day_of_era = shifted - era * 146097;
    // Leap days are taken out before dividing by 365; the era's last day, 146096, becomes 145999
    // and so year 399, not 400.
    const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int month_index = (5 * day_of_year + 2) / 153;
    const int day_of_month = day_of_year - (153 * month_index + 2) / 5 + 1;
    const int month = month_index < 10 ? month_index + 3 : month_index - 9;
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day_of_month};
}

std::string format_day(DayNumber day) {
    const system::LocalDate date = date_of(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::optional<DayNumber> parse_day(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    const system::LocalDate date{*year, *month, *day};
    // Nothing checks the month's range beforehand: 2025-13-01 converts to 2026-01-01 and fails the
    // comparison below.
    const DayNumber result = day_number(date);
    // A day past its month's end comes back as another date.
    if (date_of(result) != date) return std::nullopt;
    return result;
}

std::optional<DayNumber> day_of(Instant instant, const system::TimeZone& zone) {
    const auto date = system::local_date(instant, zone);
    if (!date) return std::nullopt;
    return day_number(*date);
}

// A day's first outcome creates its entry with all counts zero.
void DailyCounts::add(DayNumber day, Outcome outcome) { ++m_days[day][outcome_index(outcome)]; }

void DailyCounts::add_all(const std::vector<HistoryRecord>& records, const system::TimeZone& zone) {
    for (const HistoryRecord& record : records)
        if (const auto day = day_of(record.at, zone)) add(*day, record.outcome);
}

OutcomeCounts DailyCounts::on(DayNumber day) const {
    const auto found = m_days.find(day);
    return found == m_days.end() ? OutcomeCounts{} : found->second;
}

std::optional<DayNumber> DailyCounts::first_day() const {
    if (m_days.empty()) return std::nullopt;
    return m_days.begin()->first;
}

json DailyCounts::range_json(DayNumber from, DayNumber to) const {
    json days = json::array();
    // Gives an empty array when `from` is after `to`.
    for (DayNumber day = from; day <= to; ++day) {
        const OutcomeCounts counts = on(day);
        json entry{{"date", format_day(day)}};
        for (std::size_t i = 0; i < outcome_count; ++i) entry[std::string(outcome_names[i].second)] = counts[i];
        days.push_back(std::move(entry));
    }
    return days;
}

}  // namespace calmora::history
