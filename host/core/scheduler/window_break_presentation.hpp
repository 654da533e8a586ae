#pragma once
// A break shown as full-screen windows, one per target display, each loading the page in the
// break role. It keeps them there: the first window to go away decides how the break went and
// takes its siblings with it, a change of monitors moves the set, and once the session's end has
// passed (plus a short grace) it closes the windows itself, whatever their pages did.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/model/settings_store.hpp"
#include "core/scheduler/break_ideas.hpp"
#include "core/scheduler/break_presentation.hpp"
#include "core/windows/window_service.hpp"
#include "protocol/message.hpp"

namespace calmora::scheduler {

inline constexpr const char* break_window_label_prefix = protocol::break_window_label_prefix;

// A page that closes its own window at the end has this long to do it before the core does.
inline constexpr Instant end_grace_milliseconds = 3000;

// The page address a break window of `session` loads: "/?window=break&id=…&endTime=…&startTime=…",
// then "&strict=1" for a strict break and "&postpone={minutes}" where postponing is offered.
std::string break_window_address(const BreakSession& session, const BreakControls& controls);

class WindowBreakPresentation final : public BreakPresentation {
public:
    WindowBreakPresentation(Clock& clock, TimerFactory& timers, model::SettingsStore& settings,
                            windows::WindowService& windows);
    ~WindowBreakPresentation() override;
    WindowBreakPresentation(const WindowBreakPresentation&) = delete;
    WindowBreakPresentation& operator=(const WindowBreakPresentation&) = delete;

    void present(const nlohmann::json& definition, const BreakSession& session, const BreakControls& controls,
                 Finished finished) override;
    void withdraw() override;
    bool opening() const override { return m_opening; }

private:
    // A monitor to cover, or none: the window service's default placement.
    using Target = std::optional<windows::Monitor>;

    struct WindowSet {
        nlohmann::json definition;
        BreakSession session;
        BreakControls controls;
        Finished finished;
        std::vector<Target> targets;
        std::vector<std::string> labels;
        bool handled = false;  // the first destroyed window of the set decides; the rest change nothing
    };

    std::vector<Target> choose_targets(const std::optional<std::vector<windows::Monitor>>& monitors) const;
    void open_window_set(const nlohmann::json& definition, const BreakSession& session, const BreakControls& controls,
                         Finished finished, std::vector<Target> targets);
    void note_escape(const BreakSession& session, const std::string& label);
    void on_window_event(const windows::WindowEvent& event);
    void on_monitors_changed(const std::vector<windows::Monitor>& monitors);
    // Closes the set's windows once the session's end and the grace have passed.
    void aim_at_end(const WindowSet& set);
    void end_overdue_set();
    void finish(const std::shared_ptr<WindowSet>& set, const std::string& except_label, PresentationEnd how);

    // What the break's windows show besides the break: its idea and colour set, as parameters of
    // the address that every screen's window shares.
    std::string look_parameters(const WindowSet& set);

    Clock& m_clock;
    model::SettingsStore& m_settings;
    IdeaChooser m_ideas;
    // The idea of the session shown last: its windows opened again keep it.
    std::optional<BreakSession> m_idea_session;
    std::string m_idea;
    windows::WindowService& m_windows;
    std::unique_ptr<Timer> m_end_timer;
    std::shared_ptr<WindowSet> m_window_set;
    bool m_opening = false;
    // A window of the current session has been on screen.
    bool m_seen = false;
    SubscriptionId m_window_subscription = 0;
    SubscriptionId m_monitors_subscription = 0;
    // Monitor listings that answer after this presentation is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace calmora::scheduler
