#include "core/history/history_csv.hpp"

#include <cstdio>
#include <string_view>

#include "core/history/daily_counts.hpp"

namespace calmora::history {
namespace {

// A spreadsheet takes a cell that starts with one of these as a formula.
bool starts_a_formula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Control characters other than tab and the line breaks carry nothing a reader wants, and a
// NUL cuts the cell short in some readers.
std::string without_controls(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f) continue;
        kept += c;
    }
    return kept;
}

// A name is the only text a person wrote; it is kept from being read as a formula (with a
// leading apostrophe, which spreadsheets show as text) and quoted where RFC 4180 needs it.
std::string field(const std::string& name) {
    std::string text = without_controls(name);
    if (starts_a_formula(text)) text.insert(0, 1, '\'');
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
