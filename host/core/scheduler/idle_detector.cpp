/*
 * Turns idle time into one idle flag in the shared status. A repeating check compares a reading
 * with the threshold; the time of the last input in our windows is recorded even while system
 * readings work, so it is ready when one fails. Neither the check nor the recording runs until
 * init is called.
 */
#include "core/scheduler/idle_detector.hpp"

#include <limits>

namespace calmora::scheduler {

namespace {

constexpr std::chrono::milliseconds check_period{5000};

std::int64_t threshold_milliseconds(std::int64_t minutes) {
    // A stored threshold far out of range must not overflow: it only ever means "never idle".
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 60000;
    if (minutes > limit) return std::numeric_limits<std::int64_t>::max();
    if (minutes < -limit) return std::numeric_limits<std::int64_t>::min();
    return minutes * 60000;
}

}  // namespace

IdleDetector::IdleDetector(Clock& clock, TimerFactory& timers, model::SettingsStore& settings,
                           system::IdleTimeSource& idle_time, windows::WindowService& windows, SchedulerStatus& status)
    : m_clock(clock),
      m_settings(settings),
      m_idle_time(idle_time),
      m_windows(windows),
      m_status(status),
      m_check_interval(timers.make_timer()),
      m_last_activity_fallback(clock.now()) {}

IdleDetector::~IdleDetector() {
    // The handler captures this, so it must not outlive the object.
    if (m_input_subscription) m_windows.input_activity.unsubscribe(*m_input_subscription);
}

void IdleDetector::init() {
    // init can run again after stop, which leaves the subscription in place; a second one would
    // call the handler twice.
    if (!m_input_subscription)
        m_input_subscription = m_windows.input_activity.subscribe([this] { on_input_activity(); });
    m_check_interval->start_repeating(check_period, [this] { check_idle_status(); });
}

void IdleDetector::stop() { m_check_interval->stop(); }

void IdleDetector::on_input_activity() {
    m_last_activity_fallback = m_clock.now();
    // Only our own windows' input decides in fallback mode, so the user is back at once.
    if (m_using_fallback && m_status.is_idle()) m_status.set_idle(false);
}

void IdleDetector::check_idle_status() {
    const model::GlobalSettings settings = m_settings.typed();
    if (!settings.idle_enabled) {
        // Switching detection off while idle clears the flag, which would otherwise stay set.
        if (m_status.is_idle()) m_status.set_idle(false);
        return;
    }
    const std::int64_t threshold = threshold_milliseconds(settings.idle_threshold_minutes);
    Result<std::int64_t> idle = m_idle_time.idle_milliseconds();
    if (idle) {
        // Reaching the threshold is enough: at 5 minutes, 300000 ms counts as idle.
        m_status.set_idle(*idle >= threshold);
        m_using_fallback = false;
        return;
    }
    // Lets the next input in our windows clear the flag without waiting for a check.
    m_using_fallback = true;
    m_status.set_idle(m_clock.now() - m_last_activity_fallback >= threshold);
}

}  // namespace calmora::scheduler
