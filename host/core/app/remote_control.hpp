#pragma once
// Calmora driven from outside (the launcher's actions, scripts, status bars, global shortcuts)
// by the same rules as a click: pauses as the tray's, a break started as if it had come due, and
// a break on screen ended only where the Scheduler's skip rule allows. It also keeps the control
// bus told of what a bar shows.

#include <functional>
#include <string>

#include "core/model/break_store.hpp"
#include "core/scheduler/scheduler.hpp"
#include "core/system/control_bus.hpp"

namespace calmora::app {

// The ids of the global shortcuts Calmora offers the desktop.
inline constexpr const char* take_break_shortcut = "take-break";
inline constexpr const char* pause_resume_shortcut = "pause-resume";

class RemoteControl final : public system::ControlHandler {
public:
    // `show_main_window`: what a second start does.
    RemoteControl(scheduler::Scheduler& scheduler, model::BreakStore& breaks, system::ControlBus& bus,
                  std::function<void()> show_main_window);
    ~RemoteControl() override;
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    void activate() override;
    system::ControlOutcome pause(std::optional<std::int64_t> seconds) override;
    system::ControlOutcome resume() override;
    system::ControlOutcome start_break(const std::optional<std::string>& id) override;
    system::ControlOutcome end_break() override;

    // A global shortcut was pressed: "take-break" starts the next break, "pause-resume" pauses
    // until resumed or resumes.
    void on_shortcut(const std::string& id);

    static system::ControlState state_of(const scheduler::Scheduler& scheduler);

private:
    scheduler::Scheduler& m_scheduler;
    model::BreakStore& m_breaks;
    system::ControlBus& m_bus;
    std::function<void()> m_show_main_window;
    SubscriptionId m_subscription = 0;
};

}  // namespace calmora::app
