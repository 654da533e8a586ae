#pragma once
// The due-time rules on their own: which breaks take part in the schedule, when a break first
// comes due, and where its next due time falls inside the working hours. Pure functions of their
// arguments, so the Scheduler and its tests share one copy of the rules.

#include <optional>

#include "core/base/clock.hpp"
#include "core/model/records.hpp"
#include "core/system/time_zones.hpp"

namespace calmora::scheduler {

// A search for a moment inside the hours gives up after this many intervals.
inline constexpr int max_interval_steps = 10000;

// A break's interval in milliseconds; nothing when it is no positive whole number of minutes or
// too large to count with.
std::optional<Instant> interval_milliseconds(const model::BreakDefinition& definition);

// Whether the break takes part in the schedule: enabled, with an id and a usable interval.
bool is_scheduled(const model::BreakDefinition& definition);

// The due time a scheduled break gets when it has none yet, or when its interval changed: one
// interval from `now`. Nothing for a break that is not scheduled.
std::optional<Instant> first_due_time(const model::BreakDefinition& definition, Instant now);

// Whether `instant` lies inside the working hours and the break's own days and hours, in `zone`.
bool is_within_working_hours(Instant instant, const model::BreakDefinition& definition,
                             const model::WorkingHours& hours, const system::TimeZone& zone);

// When a scheduled break comes due: its `stored` due time while that is still ahead (a break
// without one counts as overdue), else one interval from `now`, moved on by whole intervals to
// the first moment inside the hours. Nothing when the break is not scheduled, when its windows
// can never meet, or when no step within `max_interval_steps` lands inside them.
std::optional<Instant> next_due_time(const model::BreakDefinition& definition, std::optional<Instant> stored,
                                     Instant now, const model::WorkingHours& hours, const system::TimeZone& zone);

// Time away (a lock, a sleep, idle time where that counts) that lasts at least a break's duration
// counts as that break taken.
bool absence_counts_as_break(const model::BreakDefinition& definition, Instant absence);

// The due time of a break counted as taken during an absence that ended at `returned_at`: one
// interval from the return, brought into the hours like any due time. Nothing as for
// `next_due_time`.
std::optional<Instant> due_time_after_absence(const model::BreakDefinition& definition, Instant returned_at,
                                              const model::WorkingHours& hours, const system::TimeZone& zone);

// A snooze moves a break this far on from its due time (from now when it is already due).
inline constexpr Instant snooze_milliseconds = 5 * 60000;
Instant snoozed_due_time(Instant due, Instant now);

// A due break held by a call or full-screen work starts this long after the hold ends.
inline constexpr Instant hold_release_delay = 10000;

// A hold of a due break: when it began and, once the call or the full-screen work is over, when
// that was.
struct Hold {
    Instant began = 0;
    std::optional<Instant> ended;
};

// Whether a held break still waits at `now`: until `hold_release_delay` after the hold ended, and
// never once it has waited `longest_hold` (a longest hold of 0 or less holds nothing).
bool hold_lasts(const Hold& hold, Instant now, Instant longest_hold);

// A break that came due while another break was on screen must not lose its turn. When the
// shown break's windows close, each such break is settled by this rule:
// - Covered: the shown break stayed on screen, from the moment this break came due (or from the
//   shown break's start, if this one was due before it), for at least this break's duration. It
//   counts as taken at that moment, so its next due time is one interval from then, as a break
//   taken then would have been given: it stays on its own grid.
// - Follows: otherwise it comes `follow_on_gap` after the shown break's windows closed.
// - Fresh: a follow-on never has a follow-on of its own, so that breaks never chain for long: a
//   break still uncovered after a follow-on takes a fresh interval from the close, as any
//   overdue break does.
inline constexpr Instant follow_on_gap = 30000;

struct TieOutcome {
    enum class Kind { covered, follows, fresh } kind;
    // The new due time, for covered and follows.
    std::optional<Instant> due;
};

// `due`: when the waiting break came due; `shown_from`, `shown_until`: when the shown break began
// and when its windows closed; `shown_follows`: the shown break was itself a follow-on.
TieOutcome settle_tie(const model::BreakDefinition& waiting, Instant due, Instant shown_from, Instant shown_until,
                      bool shown_follows);

}  // namespace calmora::scheduler
