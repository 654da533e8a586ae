/*
 * Each setter returns early when the new value equals the stored one; otherwise it stores the
 * value and calls mark_changed. That emits at once, or only sets a pending flag while a Batch is
 * alive, and the outermost Batch's destructor turns the flag into one emit. Fields are written
 * before the signal goes out, so a listener that calls to_json gets the new state.
 */
#include "core/scheduler/scheduler_status.hpp"

namespace calmora::scheduler {

using nlohmann::json;

namespace {

template <typename T>
json optional_json(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

}  // namespace

SchedulerStatus::Batch::~Batch() {
    // Nested batches take the depth 2, 1, 0, and only the step to 0 may emit. The flag is cleared
    // first, so a change a listener makes during the emit is told by its own emit.
    if (--m_status.m_batch_depth == 0 && m_status.m_pending) {
        m_status.m_pending = false;
        m_status.changed.emit(m_status);
    }
}

void SchedulerStatus::mark_changed() {
    if (m_batch_depth > 0) {
        m_pending = true;
        return;
    }
    changed.emit(*this);
}

void SchedulerStatus::set_next_break(const json& definition, std::optional<Instant> at) {
    // Both must match: the same break moved to another time is a change.
    if (m_next_break == definition && m_next_break_at == at) return;
    m_next_break = definition;
    m_next_break_at = at;
    mark_changed();
}

void SchedulerStatus::set_remaining_seconds(std::optional<double> seconds) {
    if (m_remaining_seconds == seconds) return;
    m_remaining_seconds = seconds;
    mark_changed();
}

void SchedulerStatus::set_active_break(const json& definition) {
    if (m_active_break == definition) return;
    m_active_break = definition;
    mark_changed();
}

void SchedulerStatus::set_idle(bool idle) {
    if (m_is_idle == idle) return;
    m_is_idle = idle;
    mark_changed();
}

void SchedulerStatus::set_held_for(std::optional<std::string> reason) {
    if (m_held_for == reason) return;
    m_held_for = std::move(reason);
    mark_changed();
}

void SchedulerStatus::set_counted_while_away(bool counted) {
    if (m_counted_while_away == counted) return;
    m_counted_while_away = counted;
    mark_changed();
}

void SchedulerStatus::pause(std::optional<Instant> expiration) {
    // A new expiration during a pause replaces the old one and is told.
    if (m_is_paused && m_pause_expiration == expiration) return;
    m_is_paused = true;
    m_pause_expiration = expiration;
    mark_changed();
}

void SchedulerStatus::resume() {
    if (!m_is_paused && !m_pause_expiration) return;
    m_is_paused = false;
    m_pause_expiration.reset();
    mark_changed();
}

json SchedulerStatus::to_json() const {
    return json{
        {"nextBreak", m_next_break},
        {"nextBreakAt", optional_json(m_next_break_at)},
        {"remainingSeconds", optional_json(m_remaining_seconds)},
        {"activeBreak", m_active_break},
        {"isPaused", m_is_paused},
        {"isIdle", m_is_idle},
        {"pauseExpiration", optional_json(m_pause_expiration)},
        {"heldFor", optional_json(m_held_for)},
        {"countedWhileAway", m_counted_while_away},
    };
}

}  // namespace calmora::scheduler
