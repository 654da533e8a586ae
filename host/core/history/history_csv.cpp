#include "core/history/history_csv.hpp"

#include <cstdio>

#include "core/history/daily_counts.hpp"

namespace calmora::history {
namespace {

std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string history_csv(const std::vector<BreakOutcome>& outcomes, const system::TimeZone& zone) {
    std::string csv = "date,time,break,outcome\r\n";
    for (const BreakOutcome& outcome : outcomes) {
        const auto day = day_of(outcome.at, zone);
        const auto time = system::local_time(outcome.at, zone);
        if (!day || !time) continue;
        char clock[8];
        std::snprintf(clock, sizeof clock, "%02d:%02d", time->hour, time->minute);
        csv += format_day(*day) + "," + clock + "," + field(outcome.break_name) + "," +
               std::string(outcome_name(outcome.outcome)) + "\r\n";
    }
    return csv;
}

}  // namespace calmora::history
