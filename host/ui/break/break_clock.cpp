/*
 * Turns a break window's address and the current time into what the window shows and when it next
 * has to change. The address is parsed into times and options, the break's record supplies texts
 * and a lock, and the remaining functions derive countdown, lock and progress from those numbers.
 * Nothing here keeps state between calls, so a late or skipped call can't make later results
 * drift. The two animations return a value together with the moment it expires, and
 * fill_frame_time() merges those moments into fewer redraws.
 */
#include "ui/break/break_clock.hpp"

#include "core/base/text_fill.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace calmora::ui::break_clock {
namespace {

using nlohmann::json;

const BreakInfo fallback_break_info{"Break Time", "Time to take a step back and relax.", "Coffee"};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query's name or value as a form decodes it: "+" is a space, and "%XX" the byte XX; a "%"
// without two hex digits stays as it is.
std::string form_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            // "%2F" becomes 2 * 16 + 15 = 47, the byte for "/". The bytes aren't checked to be
            // UTF-8.
            decoded += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            // Steps over the two digits; the loop's own increment passes the "%".
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The first value of `name` in the query, as a browser's URLSearchParams gives it.
std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // After the last pair the query becomes empty, which ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto equals = pair.find('=');
        // The name is decoded before it is compared, so "%69d=7" also matches "id".
        if (form_decoded(pair.substr(0, equals)) != name) continue;
        // A name without "=" counts as present with an empty value, unlike a name that is absent.
        return equals == std::string_view::npos ? std::string{} : form_decoded(pair.substr(equals + 1));
    }
    return std::nullopt;
}

// A decimal integer as parseInt reads one: leading white space, a sign, then the digits up to
// the first other character; none when there is no digit at all.
std::optional<double> parse_instant(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
    bool negative = false;
    if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) negative = (*text)[i++] == '-';
    // Summed as a double, because millisecond times since 1970 don't fit a 32-bit int and a long
    // run of digits must not overflow.
    double value = 0;
    bool digits = false;
    for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])); ++i) {
        value = value * 10 + ((*text)[i] - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return negative ? -value : value;
}

std::string text_field(const json& definition, const char* name) {
    auto it = definition.find(name);
    return it != definition.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// [fraction of the cycle, opacity held from it]: the curve's steps, sixteen each way.
constexpr std::array<std::array<double, 2>, 17> pulse_steps{{
    {0, 1},
    {0.0851, 0.9375},
    {0.1474, 0.875},
    {0.1921, 0.8125},
    {0.2312, 0.75},
    {0.2688, 0.6875},
    {0.3079, 0.625},
    {0.3526, 0.5625},
    {0.4149, 0.5},
    {0.5851, 0.5625},
    {0.6474, 0.625},
    {0.6921, 0.6875},
    {0.7312, 0.75},
    {0.7688, 0.8125},
    {0.8079, 0.875},
    {0.8526, 0.9375},
    {0.9149, 1},
}};

// Whole milliseconds into the cycle: timers count no finer.
double pulse_step_time(std::size_t index) { return std::round(pulse_steps[index][0] * pulse_cycle_milliseconds); }

constexpr int max_fill_steps_per_second = 60;
constexpr double fill_waits_for_pulse_milliseconds = 125;

// Cuts the fragment off, so that "#..." doesn't become part of the last value.
std::string_view query_of(std::string_view address) {
    const auto mark = address.find('?');
    std::string_view query = mark == std::string_view::npos ? std::string_view{} : address.substr(mark + 1);
    return query.substr(0, query.find('#'));
}

}  // namespace

bool is_break_window_address(std::string_view address) { return query_value(query_of(address), "window") == "break"; }

BreakParameters read_break_parameters(std::string_view address) {
    const std::string_view query = query_of(address);
    BreakParameters parameters;
    parameters.id = query_value(query, "id");
    parameters.start_time = parse_instant(query_value(query, "startTime"));
    parameters.end_time = parse_instant(query_value(query, "endTime"));
    parameters.strict = query_value(query, "strict") == "1";
    const auto minutes = parse_instant(query_value(query, "postpone"));
    // The range is checked before the cast, so a huge number never reaches the int.
    if (minutes && *minutes >= 1 && *minutes <= 30) parameters.postpone_minutes = static_cast<int>(*minutes);
    return parameters;
}

std::optional<std::string> address_parameter(std::string_view address, std::string_view name) {
    return query_value(query_of(address), name);
}

// The result points into `breaks` and is valid only while that list is neither changed nor
// destroyed.
const json* find_break(const json& breaks, const std::optional<std::string>& id) {
    if (!id || !breaks.is_array()) return nullptr;
    for (const auto& item : breaks) {
        if (!item.is_object()) continue;
        auto found = item.find("id");
        if (found != item.end() && found->is_string() && found->get<std::string>() == *id) return &item;
    }
    return nullptr;
}

// The fallback texts stand in for a missing record only; a record that lacks a text gets an empty
// string for it.
BreakInfo break_info_of(const json* definition) {
    if (!definition) return fallback_break_info;
    return {text_field(*definition, "name"), text_field(*definition, "description"), text_field(*definition, "icon")};
}

double skip_lock_seconds(const json* definition, double default_skip_lock_duration) {
    if (definition) {
        auto own = definition->find("skipAfterSeconds");
        if (own != definition->end() && own->is_number()) return own->get<double>();
    }
    return default_skip_lock_duration;
}

// A strict break from 0 to 300000 ms with a 30 s lock stays locked for max(30, 300) = 300 s. An
// infinite lock makes skip_allowed_at() infinite, a time that key_closes_break() never sees
// reached.
double window_lock_seconds(const BreakParameters& parameters, double lock_seconds) {
    if (!parameters.strict) return lock_seconds;
    // Without its times a strict break has no end to unlock at.
    if (!parameters.start_time || !parameters.end_time) return std::numeric_limits<double>::infinity();
    return std::max(lock_seconds, (*parameters.end_time - *parameters.start_time) / 1000);
}

std::string postpone_label(int minutes, const std::string& text) {
    return calmora::text::fill(text, "minutes", std::to_string(minutes));
}

double skip_allowed_at(double start_time, double lock_seconds) { return start_time + lock_seconds * 1000; }

double total_seconds(double start_time, double end_time) { return std::ceil((end_time - start_time) / 1000); }

double remaining_seconds(double end_time, double now) { return std::ceil((end_time - now) / 1000); }

// Rounded up, so with 400 ms to go it still gives 1 and reaches 0 only once skipping is allowed.
double skip_wait(double allowed_at, double now) { return std::max(0.0, std::ceil((allowed_at - now) / 1000)); }

// 125 gives "02:05". Minutes aren't carried into hours: 6000 gives "100:00".
std::string format_countdown(double remaining) {
    const auto minutes = static_cast<long long>(std::floor(remaining / 60));
    const auto seconds = static_cast<long long>(std::fmod(remaining, 60));
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

std::string skip_text(double wait, const std::string& text) {
    return calmora::text::fill(text, "seconds", std::to_string(static_cast<long long>(wait)));
}

// With 240 of 300 seconds left the result is 20. The clamp holds the figure at 100 when the break
// has run past its end.
double progress_percent(double remaining, double total) {
    return std::min(100.0, std::max(0.0, 100 - (remaining / total) * 100));
}

int fill_steps_per_second(double bar_device_pixels, double total) {
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes.
    if (!(bar_device_pixels > 0) || !(total > 0)) return max_fill_steps_per_second;
    // 1200 pixels over 300 s make 4 steps a second; 600 pixels over an hour round up to 1, so the
    // divisor in fill_at() is never 0.
    return static_cast<int>(
        std::min<double>(max_fill_steps_per_second, std::max(1.0, std::ceil(bar_device_pixels / total))));
}

bool key_closes_break(Key key, double now, std::optional<double> start_time, double lock_seconds) {
    if (key == Key::other) return false;
    return now >= skip_allowed_at(start_time.value_or(0), lock_seconds);
}

Step pulse_at(double elapsed) {
    // fmod() keeps the sign of its argument, so a cycle is added and the remainder taken again:
    // -300 becomes 1700. That falls in the step from 1616 to 1705 with opacity 0.875, which is
    // held until -2000 + 1705 = -295.
    const double within =
        std::fmod(std::fmod(elapsed, pulse_cycle_milliseconds) + pulse_cycle_milliseconds, pulse_cycle_milliseconds);
    const double cycle_start = elapsed - within;
    std::size_t index = 0;
    while (index + 1 < pulse_steps.size() && pulse_step_time(index + 1) <= within) ++index;
    // The last step lasts to the end of the cycle, where the next one begins at the same full
    // opacity.
    const double following = index + 1 < pulse_steps.size() ? pulse_step_time(index + 1) : pulse_cycle_milliseconds;
    return {pulse_steps[index][1], cycle_start + following};
}

// Step 1 begins at round(0.0851 * 2000) = 170 ms, so adding 170 puts that step on the moments an
// even number of seconds from the end.
double pulse_elapsed(double end_time, double now) { return now - end_time + pulse_step_time(1); }

Step fill_at(const FillClock& clock, double now) {
    const double remaining = std::ceil((clock.end_time - now) / 1000);
    const double second_start = clock.end_time - remaining * 1000;
    const double second_end = second_start + 1000;
    if (clock.still || remaining >= clock.opened_with) return {progress_percent(remaining, clock.total), second_end};
    const double steps = clock.steps_per_second;
    // At most steps - 1 are taken within a second; the final one falls on the next second's start,
    // where taken is 0 and the figure carries on without a jump.
    const double taken = std::min(steps - 1, std::floor(((now - second_start) * steps) / 1000));
    return {progress_percent(remaining + 1 - taken / steps, clock.total),
            std::min(second_end, second_start + std::ceil(((taken + 1) * 1000) / steps))};
}

int fill_width(int bar_width, double fraction) { return static_cast<int>(bar_width * std::clamp(fraction, 0.0, 1.0)); }

// Growing from 100 to 103 copies from column 97, clear of a start of 8; growing from 10 to 14
// would reach back to 6, so it is refused.
bool fill_drawn_from(int kept, int width, int rounded_start) {
    return width >= kept && kept - (width - kept) >= rounded_start;
}

// Both times must be on the same clock. For a fill due at 1000, a pulse at 1100 is waited for, but
// one at 1130 or at 990 is not.
double fill_frame_time(double fill_next, double pulse_next) {
    return pulse_next >= fill_next && pulse_next - fill_next <= fill_waits_for_pulse_milliseconds ? pulse_next
                                                                                                  : fill_next;
}

}  // namespace calmora::ui::break_clock
