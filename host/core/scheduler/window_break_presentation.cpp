#include "core/scheduler/window_break_presentation.hpp"

#include <algorithm>

#include <glib.h>

#include "core/base/log.hpp"
#include "core/base/percent_encoding.hpp"

namespace calmora::scheduler {

using nlohmann::json;

namespace {

// Full-screen windows follow their monitor's size themselves; only which monitors and where they
// start matter for covering them.
bool same_placement(const std::vector<std::optional<windows::Monitor>>& a,
                    const std::vector<std::optional<windows::Monitor>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& left, const auto& right) {
        if (!left || !right) return !left && !right;
        return left->name == right->name && left->x == right->x && left->y == right->y;
    });
}

}  // namespace

std::string break_window_address(const BreakSession& session, const BreakControls& controls) {
    std::string address = "/?window=break&id=" + percent_encoded(session.break_id) +
                          "&endTime=" + std::to_string(session.ends_at) +
                          "&startTime=" + std::to_string(session.started_at);
    // Only breaks with more to offer carry more, so every other break's address stays as it was.
    if (session.strict) address += "&strict=1";
    if (controls.postpone_minutes) address += "&postpone=" + std::to_string(*controls.postpone_minutes);
    return address;
}

WindowBreakPresentation::WindowBreakPresentation(Clock& clock, TimerFactory& timers, model::SettingsStore& settings,
                                                 windows::WindowService& windows)
    : m_clock(clock),
      m_settings(settings),
      m_ideas([](std::size_t count) {
          return static_cast<std::size_t>(g_random_int_range(0, static_cast<gint32>(count)));
      }),
      m_windows(windows),
      m_end_timer(timers.make_timer()) {
    m_window_subscription =
        m_windows.window_events.subscribe([this](const windows::WindowEvent& event) { on_window_event(event); });
    m_monitors_subscription = m_windows.monitors_changed.subscribe(
        [this](const std::vector<windows::Monitor>& monitors) { on_monitors_changed(monitors); });
}

WindowBreakPresentation::~WindowBreakPresentation() {
    m_end_timer->stop();
    m_windows.window_events.unsubscribe(m_window_subscription);
    m_windows.monitors_changed.unsubscribe(m_monitors_subscription);
}

void WindowBreakPresentation::present(const json& definition, const BreakSession& session,
                                      const BreakControls& controls, Finished finished) {
    // The windows of a session opened again (after an escape or a restart) keep what was seen.
    if (!m_window_set || m_window_set->session != session) m_seen = false;
    m_opening = true;
    std::weak_ptr<bool> alive = m_alive;
    m_windows.list_monitors([this, alive, definition, session, controls,
                             finished = std::move(finished)](std::optional<std::vector<windows::Monitor>> monitors) {
        if (alive.expired()) return;
        open_window_set(definition, session, controls, finished, choose_targets(monitors));
    });
}

void WindowBreakPresentation::withdraw() {
    m_end_timer->stop();
    const std::shared_ptr<WindowSet> set = m_window_set;
    if (!set || set->handled) return;
    set->handled = true;
    for (const auto& label : set->labels) m_windows.close(label);
}

std::vector<WindowBreakPresentation::Target> WindowBreakPresentation::choose_targets(
    const std::optional<std::vector<windows::Monitor>>& monitors) const {
    const model::GlobalSettings& settings = m_settings.typed();
    if (monitors && !monitors->empty()) {
        if (settings.display_target == model::DisplayTarget::all) return {monitors->begin(), monitors->end()};
        if (settings.display_target == model::DisplayTarget::selected) {
            for (const auto& monitor : *monitors)
                if (settings.selected_monitor_name && monitor.name == *settings.selected_monitor_name) return {monitor};
        }
    }
    return {std::nullopt};
}

void WindowBreakPresentation::open_window_set(const json& definition, const BreakSession& session,
                                              const BreakControls& controls, Finished finished,
                                              std::vector<Target> targets) {
    auto set = std::make_shared<WindowSet>();
    set->definition = definition;
    set->session = session;
    set->controls = controls;
    set->finished = std::move(finished);
    set->targets = std::move(targets);
    for (std::size_t i = 0; i < set->targets.size(); ++i)
        set->labels.push_back(break_window_label_prefix + std::to_string(i));
    // Earlier windows under these labels go first, while their events still belong to the old
    // set; creating over them would report their end in the middle of this set's requests.
    for (const auto& label : set->labels)
        if (m_windows.exists(label)) m_windows.close(label);
    // Installed before the first request: a window that fails at once is reported as destroyed
    // while the loop below still runs.
    m_window_set = set;

    windows::WindowOptions options;
    options.url = break_window_address(session, controls) + look_parameters(*set);
    options.title = "Break Time";
    options.placement = windows::Placement::fullscreen;
    options.always_on_top = true;
    options.closable = false;
    options.visible = true;
    options.focused = true;
    // The window server keeps the windows on screen, and the keyboard in them while the skip
    // lock runs: minimising, hiding or covering them is a way out short of the lock.
    options.held_until = std::min(session.skip_allowed_at, session.ends_at);

    for (std::size_t i = 0; i < set->targets.size() && !set->handled; ++i) {
        windows::WindowOptions window_options = options;
        if (const Target& monitor = set->targets[i]) {
            window_options.x = monitor->x;
            window_options.y = monitor->y;
            window_options.monitor = monitor->name;
        }
        m_windows.create_window(set->labels[i], window_options);
    }
    m_opening = false;
    if (!set->handled) aim_at_end(*set);
}

std::string WindowBreakPresentation::look_parameters(const WindowSet& set) {
    const model::GlobalSettings& settings = m_settings.typed();
    std::string parameters;
    if (settings.show_break_ideas) {
        // Chosen once per session, so that every screen and every reopening shows the same idea.
        if (m_idea_session != set.session) {
            const auto icon = set.definition.is_object() ? set.definition.find("icon") : set.definition.end();
            m_idea = m_ideas.choose(icon != set.definition.end() && icon->is_string() ? icon->get<std::string>() : "");
            m_idea_session = set.session;
        }
        parameters += "&idea=" + percent_encoded(m_idea);
    }
    // The window server knows whether the desktop prefers dark; "system" is resolved there.
    if (settings.break_windows_follow_theme) parameters += "&theme=" + std::string(model::text_of(m_settings.theme()));
    if (settings.fade_in_break_windows && !settings.reduced_motion) parameters += "&fade=1";
    return parameters;
}

void WindowBreakPresentation::on_window_event(const windows::WindowEvent& event) {
    const std::shared_ptr<WindowSet> set = m_window_set;
    if (!set || set->handled) return;
    if (std::find(set->labels.begin(), set->labels.end(), event.label) == set->labels.end()) return;
    if (event.kind == windows::WindowEventKind::created) {
        m_seen = true;
        return;
    }
    if (event.kind == windows::WindowEventKind::escaped) {
        note_escape(set->session, event.label);
        return;
    }
    if (event.kind != windows::WindowEventKind::destroyed) return;
    // A window is gone from the service when its destroyed event comes. If the label exists, the
    // event ends an earlier window of that label, closed before this set was made (its server
    // confirms the close later), and says nothing about this set.
    if (m_windows.exists(event.label)) return;

    const Instant now = m_clock.now();
    const BreakSession& session = set->session;
    PresentationEnd how = PresentationEnd::ended;
    if (!event.failure.empty()) {
        log::error("[Scheduler] Break window " + event.label + " could not be created: " + event.failure);
        how = PresentationEnd::failed;
    } else if (!session.may_end_at(now)) {
        how = PresentationEnd::bypassed;
    } else if (now < session.ends_at) {
        how = PresentationEnd::skipped;
    }
    finish(set, event.label, how);
}

// The window server has already put the window back; the session goes on as it was.
void WindowBreakPresentation::note_escape(const BreakSession& session, const std::string& label) {
    const Instant now = m_clock.now();
    if (!session.may_end_at(now))
        log::warning("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned.");
    else
        log::info("[Scheduler] Break window " + label + " was minimised or covered; it is shown again.");
}

void WindowBreakPresentation::finish(const std::shared_ptr<WindowSet>& set, const std::string& except_label,
                                     PresentationEnd how) {
    set->handled = true;
    m_end_timer->stop();
    for (const auto& label : set->labels)
        if (label != except_label) m_windows.close(label);
    if (set->finished) set->finished(PresentationReport{how, m_seen});
}

void WindowBreakPresentation::aim_at_end(const WindowSet& set) {
    const Instant delay = std::max<Instant>(0, set.session.ends_at + end_grace_milliseconds - m_clock.now());
    m_end_timer->start_once(std::chrono::milliseconds(delay), [this] { end_overdue_set(); });
}

// The pages close their windows at the end; a page that cannot run (no descriptors, a blank
// view, a hung web process) would otherwise cover the screen for ever.
void WindowBreakPresentation::end_overdue_set() {
    const std::shared_ptr<WindowSet> set = m_window_set;
    if (!set || set->handled) return;
    // The timer runs on the monotonic clock; a wall clock set back meanwhile moved the end on.
    if (m_clock.now() < set->session.ends_at + end_grace_milliseconds) {
        aim_at_end(*set);
        return;
    }
    log::warning("[Scheduler] A break window was still open after its break ended. Closing it.");
    finish(set, std::string(), PresentationEnd::ended);
}

void WindowBreakPresentation::on_monitors_changed(const std::vector<windows::Monitor>& monitors) {
    const std::shared_ptr<WindowSet> set = m_window_set;
    // Only a set on screen is re-placed; a set still being opened lists the monitors afresh.
    if (!set || set->handled || m_opening) return;
    std::vector<Target> targets = choose_targets(monitors);
    if (same_placement(targets, set->targets)) return;
    // The break goes on with the same times and no sound; closing the old windows is no bypass.
    set->handled = true;
    for (const auto& label : set->labels) m_windows.close(label);
    open_window_set(set->definition, set->session, set->controls, set->finished, std::move(targets));
}

}  // namespace calmora::scheduler
