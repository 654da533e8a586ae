#include "core/scheduler/scheduler.hpp"

// What the person (through a window, the tray or the desktop) asks of the schedule: pauses, a
// snooze, a break now, an early end and a postpone. Each goes through the rules the schedule keeps
// itself by; the ticking, the due times and the breaks' presentation are in scheduler.cpp.

#include <algorithm>
#include <cmath>

#include "core/base/log.hpp"

namespace calmora::scheduler {

using nlohmann::json;

void Scheduler::pause_scheduler(std::optional<double> seconds) {
    // Countdowns stand still from this moment; a pause chosen during a break takes hold after it.
    if (m_status.active_break().is_null() && !m_presentation->opening()) m_standstill.start(m_clock.monotonic());
    if (!seconds || *seconds == 0 || !std::isfinite(*seconds)) {
        m_status.pause(std::nullopt);
        return;
    }
    // Far-off expiries are kept inside the range of instants rather than overflowing.
    constexpr double limit = 9.0e15;
    const double expiration = std::clamp(static_cast<double>(m_clock.now()) + *seconds * 1000.0, -limit, limit);
    m_status.pause(static_cast<Instant>(std::llround(expiration)));
}

void Scheduler::resume_scheduler() {
    if (!m_status.is_paused()) return m_status.resume();
    SchedulerStatus::Batch batch(m_status);
    m_status.resume();
    // The time since the last paused tick stood still too.
    if (!m_standstill.running()) return;
    shift_all_entries(m_standstill.lap(m_clock.monotonic()));
    m_standstill.reset();
    save_shifted_state();
    update_global_next_break();
}

void Scheduler::snooze(const std::string& id) {
    if (model::read_text(m_status.active_break(), "id") == id) return;
    // A strict break is kept whole: not even another break's notice moves anything meanwhile.
    if (m_state.active_break_session && m_state.active_break_session->strict) {
        log::info("[Scheduler] A strict break is on screen; the snooze is refused.");
        return;
    }
    const auto entry = m_state.next_trigger_times.find(id);
    if (entry == m_state.next_trigger_times.end()) return;
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    entry->second = snoozed_due_time(entry->second, now);
    if (m_busy.holds(id)) m_busy.release(now);
    save_state();
    update_global_next_break(true);
    const model::BreakDefinition* definition = find_typed(id);
    log::info("[Scheduler] Snoozed " + (definition ? definition->name : id) + " for 5 minutes.");
    events.emit({ScheduleEventKind::snoozed, id, now});
}

Status Scheduler::start_break_now(const std::optional<std::string>& id) {
    if (!m_initialized) return Error{"the schedule has not started yet"};
    if (!m_status.active_break().is_null() || m_presentation->opening() || m_state.active_break_session)
        return Error{"a break is already on screen"};
    if (m_away.holds_breaks()) return Error{"no break starts while the screen is locked"};
    std::size_t index = 0;
    const model::BreakDefinition* definition = nullptr;
    if (id) {
        definition = find_typed(*id, &index);
        if (!definition) return Error{"there is no break with the id \"" + *id + "\""};
    } else {
        if (!m_next) return Error{"no break is scheduled"};
        definition = find_typed(m_next->id, &index);
        if (!definition) return Error{"no break is scheduled"};
    }
    // Copies: the trigger changes the status, which may hold these.
    const model::BreakDefinition chosen = *definition;
    const json record = m_breaks.breaks().at(index);
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    log::info("[Scheduler] Break started on request: " + chosen.name);
    m_status.set_remaining_seconds(0.0);
    trigger(chosen, record, now);
    return ok_status();
}

Status Scheduler::may_end_break_now() const {
    if (!m_state.active_break_session || m_status.active_break().is_null()) return Error{"no break is on screen"};
    const BreakSession& session = *m_state.active_break_session;
    const Instant now = m_clock.now();
    // The same moment the break window offers its skip from.
    if (session.may_end_at(now)) return ok_status();
    if (session.strict) return Error{"this break is strict and ends on its own"};
    const Instant wait = (std::min(session.skip_allowed_at, session.ends_at) - now + 999) / 1000;
    return Error{"this break can be ended in " + std::to_string(wait) + " s, once its skip lock has run out"};
}

Status Scheduler::end_break_now() {
    CALMORA_TRY_STATUS(may_end_break_now());
    const json record = m_status.active_break();
    const bool over = m_clock.now() >= m_state.active_break_session->ends_at;
    m_presentation->withdraw();
    on_presentation_finished(record, {over ? PresentationEnd::ended : PresentationEnd::skipped, true});
    return ok_status();
}

BreakControls Scheduler::controls_for(const BreakSession& session) const {
    const model::GlobalSettings& settings = m_settings.typed();
    if (!settings.allow_postponing || session.strict) return {};
    const auto done = m_postponed_in_a_row.find(session.break_id);
    if (done != m_postponed_in_a_row.end() && done->second >= settings.postpones_in_a_row) return {};
    return {settings.postpone_minutes};
}

std::optional<std::int64_t> Scheduler::postpone_offer() const {
    if (!m_state.active_break_session || m_status.active_break().is_null()) return std::nullopt;
    return controls_for(*m_state.active_break_session).postpone_minutes;
}

bool Scheduler::postpone_break() {
    const auto minutes = postpone_offer();
    if (!minutes) return false;
    const Instant now = m_clock.now();
    const std::string id = m_state.active_break_session->break_id;
    const model::BreakDefinition definition = model::read_break(m_status.active_break());
    SchedulerStatus::Batch batch(m_status);
    m_state.active_break_session.reset();
    m_presentation->withdraw();
    m_status.set_active_break(nullptr);
    ++m_postponed_in_a_row[id];
    m_state.next_trigger_times[id] = now + *minutes * 60000;
    save_state();
    log::info("[Scheduler] Postponed " + definition.name + " for " + std::to_string(*minutes) + " minutes.");
    events.emit({ScheduleEventKind::postponed, id, now});
    report(definition, history::Outcome::postponed, now);
    // Breaks that came due while this one was on screen keep their due times and come next.
    update_global_next_break(true);
    return true;
}

}  // namespace calmora::scheduler
