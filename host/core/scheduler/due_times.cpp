/*
 * Computes due times by stepping on in whole break intervals. A break without a usable interval is
 * not scheduled, so the functions that dereference the interval check is_scheduled first.
 * next_due_time searches the working hours, and due_time_after_absence hands it a time counted
 * from the return; the snooze, hold and tie rules do not look at the hours.
 */
#include "core/scheduler/due_times.hpp"

#include <algorithm>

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
    // A moment whose local time cannot be told counts as outside the hours.
    const auto time = system::local_time(instant, zone);
    return time && is_within_windows(*time, hours, definition);
}

std::optional<Instant> next_due_time(const model::BreakDefinition& definition, std::optional<Instant> stored,
                                     Instant now, const model::WorkingHours& hours, const system::TimeZone& zone) {
    if (!is_scheduled(definition)) return std::nullopt;
    // When no moment can be inside both windows, all the steps would fail: skip them.
    if (!windows_can_meet(hours, definition)) return std::nullopt;
    const Instant interval = *interval_milliseconds(definition);

    // A missing time starts as now, so it counts as overdue. Overdue since 10:00, a 30-minute
    // break seen at 10:20 moves to 10:50, not 10:30.
    std::optional<Instant> due = stored.value_or(now);
    if (*due <= now) due = checked_add(now, interval);
    int steps = 0;
    // With hours from 9:00 to 17:00, an hourly break due at 17:30 steps on to 9:30 the next day.
    // An overflow empties the time and ends the loop.
    while (due && !is_within_working_hours(*due, definition, hours, zone) && steps < max_interval_steps) {
        due = checked_add(*due, interval);
        ++steps;
    }
    // Also when the last step reached an allowed moment: the break has no due time.
    if (!due || steps == max_interval_steps) return std::nullopt;
    return due;
}

bool absence_counts_as_break(const model::BreakDefinition& definition, Instant absence) {
    if (!is_scheduled(definition) || absence <= 0) return false;
    // A break without a usable duration is over as it starts, so any absence covers it.
    const std::int64_t seconds = std::max<std::int64_t>(0, definition.duration_seconds.value_or(0));
    // Dividing rounds down and cannot overflow: 19999 ms away does not cover a 20-second break,
    // 20000 ms does.
    return seconds <= absence / 1000;
}

std::optional<Instant> due_time_after_absence(const model::BreakDefinition& definition, Instant returned_at,
                                              const model::WorkingHours& hours, const system::TimeZone& zone) {
    const auto first = first_due_time(definition, returned_at);
    if (!first) return std::nullopt;
    // The first time already lies after the return, so the search keeps it unless it falls outside
    // the hours.
    return next_due_time(definition, first, returned_at, hours, zone);
}

Instant snoozed_due_time(Instant due, Instant now) {
    // Due at 12:00, a snooze at 11:58 gives 12:05 and one at 12:03 gives 12:08.
    return checked_add(std::max(due, now), snooze_milliseconds).value_or(std::max(due, now));
}

bool hold_lasts(const Hold& hold, Instant now, Instant longest_hold) {
    // Tested first, so the longest hold cuts the release delay short too.
    if (now - hold.began >= longest_hold) return false;
    return !hold.ended || now < *hold.ended + hold_release_delay;
}

TieOutcome settle_tie(const model::BreakDefinition& waiting, Instant due, Instant shown_from, Instant shown_until,
                      bool shown_follows) {
    const Instant came_due = std::max(due, shown_from);
    // Kept far below the range of instants, so that it counts in milliseconds.
    const std::int64_t seconds = std::clamp<std::int64_t>(waiting.duration_seconds.value_or(0), 0, 1'000'000'000'000);
    const auto interval = interval_milliseconds(waiting);
    // A 20-second break that came due 30 seconds into a 60-second one was covered for 30 seconds,
    // so it counts as taken.
    if (interval && shown_until - came_due >= seconds * 1000)
        return {TieOutcome::Kind::covered, checked_add(came_due, *interval)};
    if (!shown_follows) return {TieOutcome::Kind::follows, checked_add(shown_until, follow_on_gap)};
    return {TieOutcome::Kind::fresh, std::nullopt};
}

}  // namespace calmora::scheduler
