#pragma once
// Time the person spends away from the computer: a locked screen, a sleep, idle time, and the
// jumps of the wall clock between two ticks that an unannounced sleep (or a clock change) leaves.
// It tells the Scheduler of each absence that counts as a break, and whether due times may be
// stale after a sleep or a jump.

#include <functional>
#include <optional>

#include "core/base/clock.hpp"
#include "core/model/settings_store.hpp"

namespace calmora::scheduler {

class TimeAway {
public:
    // `counted` is told of each absence that counts as a break: how long it lasted and when the
    // person came back.
    TimeAway(model::SettingsStore& settings, std::function<void(Instant away, Instant returned_at)> counted);

    void sleep_changed(bool sleeping, Instant now);
    void lock_changed(bool locked, Instant now);
    // Once a tick, before it looks at the breaks: the wall clock now and whether the person counts
    // as idle.
    void tick(Instant now, bool idle);

    // With `countAwayAsBreak`, no break starts while the screen is locked or the system sleeps.
    bool holds_breaks() const;
    // Due times are settled again once a tick has looked at them, unless the system sleeps.
    // Returns whether they were unsettled before (a break then found due outside its hours was
    // overdue when the computer woke or the clock jumped).
    bool settle_due_times();

private:
    void begin_absence(Instant now);
    void end_absence(Instant now);
    void note_tick_gap(Instant now);
    void note_idle_change(Instant now, bool idle);

    model::SettingsStore& m_settings;
    std::function<void(Instant, Instant)> m_counted;

    // Sleep and clock jumps: the wall clock of the last tick, whether the system sleeps, and
    // whether due times may be stale.
    std::optional<Instant> m_last_tick_at;
    bool m_system_sleeping = false;
    bool m_due_times_unsettled = false;

    // Whether the screen is locked, since when the person has been away (lock or sleep), when the
    // last absence ended (so that the clock's jump over the same sleep is not counted again), and
    // since when the person has been idle.
    bool m_screen_locked = false;
    std::optional<Instant> m_away_since;
    std::optional<Instant> m_returned_at;
    std::optional<Instant> m_idle_since;
};

}  // namespace calmora::scheduler
