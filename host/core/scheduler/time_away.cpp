#include "core/scheduler/time_away.hpp"

#include <algorithm>
#include <string>

#include "core/base/log.hpp"

namespace calmora::scheduler {

namespace {

// Ticks come a second apart on the monotonic clock; a wall clock that moved much more (or went
// back) between two of them slept or was set.
constexpr Instant tick_gap_limit = 5000;

}  // namespace

TimeAway::TimeAway(model::SettingsStore& settings, std::function<void(Instant, Instant)> counted)
    : m_settings(settings), m_counted(std::move(counted)) {}

void TimeAway::sleep_changed(bool sleeping, Instant now) {
    log::debug(sleeping ? "[Scheduler] The system is going to sleep." : "[Scheduler] The system has woken up.");
    m_system_sleeping = sleeping;
    m_due_times_unsettled = true;
    if (sleeping)
        begin_absence(now);
    else
        end_absence(now);
}

void TimeAway::lock_changed(bool locked, Instant now) {
    log::debug(locked ? "[Scheduler] The screen is locked." : "[Scheduler] The screen is unlocked.");
    m_screen_locked = locked;
    if (locked)
        begin_absence(now);
    else
        end_absence(now);
}

void TimeAway::tick(Instant now, bool idle) {
    note_tick_gap(now);
    note_idle_change(now, idle);
}

bool TimeAway::holds_breaks() const {
    return (m_screen_locked || m_system_sleeping) && m_settings.typed().count_away_as_break;
}

bool TimeAway::settle_due_times() {
    const bool unsettled = m_due_times_unsettled;
    if (!m_system_sleeping) m_due_times_unsettled = false;
    return unsettled;
}

void TimeAway::begin_absence(Instant now) {
    if (!m_away_since) m_away_since = now;
}

// The person is back once neither a lock nor a sleep lasts.
void TimeAway::end_absence(Instant now) {
    if (m_screen_locked || m_system_sleeping || !m_away_since) return;
    const Instant away = now - *m_away_since;
    m_away_since.reset();
    m_returned_at = now;
    if (m_settings.typed().count_away_as_break) m_counted(away, now);
}

// Idle time without a lock counts only where the person asked for it.
void TimeAway::note_idle_change(Instant now, bool idle) {
    if (idle && !m_idle_since) {
        const std::int64_t threshold = std::max<std::int64_t>(0, m_settings.typed().idle_threshold_minutes);
        // The person was last active when the idle time began, a threshold before it was seen.
        m_idle_since = now - std::min<Instant>(threshold, 24 * 60) * 60000;
    } else if (!idle && m_idle_since) {
        const Instant away = now - *m_idle_since;
        m_idle_since.reset();
        if (!m_away_since && m_settings.typed().count_idle_as_break) m_counted(away, now);
    }
}

void TimeAway::note_tick_gap(Instant now) {
    if (m_last_tick_at && (now - *m_last_tick_at > tick_gap_limit || now < *m_last_tick_at)) {
        log::debug("[Scheduler] The clock moved " + std::to_string(now - *m_last_tick_at) +
                   " ms between two ticks: the system slept or the clock was set.");
        m_due_times_unsettled = true;
        // A sleep nobody announced: the jump is the time away, unless an absence that was
        // announced already covers it.
        const bool announced = m_away_since || (m_returned_at && *m_returned_at > *m_last_tick_at);
        if (now > *m_last_tick_at && !announced && m_settings.typed().count_away_as_break)
            m_counted(now - *m_last_tick_at, now);
    }
    m_last_tick_at = now;
}

}  // namespace calmora::scheduler
