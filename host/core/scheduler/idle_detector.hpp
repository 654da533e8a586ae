#pragma once
// Decides whether the user counts as away: every five seconds it compares the system's idle time
// (or, where the system cannot tell, the time since input reached one of our windows) with the
// threshold from the settings, and publishes the answer as `isIdle`.

#include <memory>

#include "core/base/clock.hpp"
#include "core/model/settings_store.hpp"
#include "core/scheduler/scheduler_status.hpp"
#include "core/system/idle_time.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::scheduler {

class IdleDetector {
public:
    IdleDetector(Clock& clock, TimerFactory& timers, model::SettingsStore& settings, system::IdleTimeSource& idle_time,
                 windows::WindowService& windows, SchedulerStatus& status);
    ~IdleDetector();
    IdleDetector(const IdleDetector&) = delete;
    IdleDetector& operator=(const IdleDetector&) = delete;

    // Listens to input in our windows and starts the five-second check.
    void init();
    // Stops the check; input still updates the time of the last activity.
    void stop();
    void check_idle_status();

private:
    void on_input_activity();

    Clock& m_clock;
    model::SettingsStore& m_settings;
    system::IdleTimeSource& m_idle_time;
    windows::WindowService& m_windows;
    SchedulerStatus& m_status;
    std::unique_ptr<Timer> m_check_interval;
    Instant m_last_activity_fallback;
    bool m_using_fallback = false;
    std::optional<SubscriptionId> m_input_subscription;
};

}  // namespace calmora::scheduler
