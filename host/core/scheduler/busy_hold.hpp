#pragma once
// Holds for calls and full-screen work: while another program records from a microphone or the
// focused window is full screen, the due break waits, up to the longest hold, and starts a little
// after the hold ends. Watching starts only shortly before a break is due.

#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/model/settings_store.hpp"
#include "core/scheduler/due_times.hpp"
#include "core/scheduler/schedule_events.hpp"
#include "core/scheduler/scheduler_status.hpp"
#include "core/system/busy_watch.hpp"
#include "core/system/notifier.hpp"

namespace calmora::scheduler {

class BusyHold {
public:
    BusyHold(model::SettingsStore& settings, system::BusyWatch& calls, system::BusyWatch& fullscreen,
             system::Notifier& notifier, SchedulerStatus& status);

    enum class Step {
        free,     // nothing holds the break: it may start
        began,    // a hold begins now
        holding,  // a hold goes on
    };
    // The due break `definition` at `now`.
    Step hold(const model::BreakDefinition& definition, Instant now);
    // Ends the hold, if any: the held break may start or has moved on.
    void release(Instant now);
    bool holds(const std::string& break_id) const { return m_held && m_held->break_id == break_id; }
    // Watches for calls and full-screen work (as the settings allow) while `wanted`.
    void watch(bool wanted);

    // held and hold_ended
    Signal<const ScheduleEvent&> events;

private:
    model::SettingsStore& m_settings;
    system::BusyWatch& m_calls;
    system::BusyWatch& m_fullscreen;
    system::Notifier& m_notifier;
    SchedulerStatus& m_status;

    struct HeldBreak {
        std::string break_id;
        Hold hold;
    };
    std::optional<HeldBreak> m_held;
    bool m_watching_calls = false;
    bool m_watching_fullscreen = false;
};

}  // namespace calmora::scheduler
