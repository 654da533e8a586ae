#include "core/scheduler/due_times.hpp"

#include "core/scheduler/working_hours.hpp"

namespace calmora::scheduler {
namespace {

std::optional<Instant> checked_add(Instant a, Instant b) {
    Instant result = 0;
    if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
    return result;
}

}  // namespace

std::optional<Instant> interval_milliseconds(const model::BreakDefinition& definition) {
    if (!definition.interval_minutes || *definition.interval_minutes <= 0) return std::nullopt;
    Instant result = 0;
    if (__builtin_mul_overflow(*definition.interval_minutes, Instant{60000}, &result)) return std::nullopt;
    return result;
}

bool is_scheduled(const model::BreakDefinition& definition) {
    return definition.enabled && definition.schedulable() && interval_milliseconds(definition);
}

std::optional<Instant> first_due_time(const model::BreakDefinition& definition, Instant now) {
    if (!is_scheduled(definition)) return std::nullopt;
    return checked_add(now, *interval_milliseconds(definition));
}

bool is_within_working_hours(Instant instant, const model::BreakDefinition& definition,
                             const model::WorkingHours& hours, const system::TimeZone& zone) {
    const auto time = system::local_time(instant, zone);
    return time && is_within_windows(*time, hours, definition);
}

std::optional<Instant> next_due_time(const model::BreakDefinition& definition, std::optional<Instant> stored,
                                     Instant now, const model::WorkingHours& hours, const system::TimeZone& zone) {
    if (!is_scheduled(definition)) return std::nullopt;
    // When no moment can be inside both windows, all the steps would fail: skip them.
    if (!windows_can_meet(hours, definition)) return std::nullopt;
    const Instant interval = *interval_milliseconds(definition);

    std::optional<Instant> due = stored.value_or(now);
    if (*due <= now) due = checked_add(now, interval);
    int steps = 0;
    while (due && !is_within_working_hours(*due, definition, hours, zone) && steps < max_interval_steps) {
        due = checked_add(*due, interval);
        ++steps;
    }
    // Also when the last step reached an allowed moment: the break has no due time.
    if (!due || steps == max_interval_steps) return std::nullopt;
    return due;
}

}  // namespace calmora::scheduler
