/*
 * Keeps the core's own record of its windows and brings a separate window server process into line
 * with it. Calls change the record first and send a message only for windows the server holds
 * (`materialized`); what is wanted on screen (`visible`) is kept apart, so it survives a server
 * that is gone. Messages from the server come in through `handle` and leave as window events,
 * answers to waiting requests or page calls for the router. `ensure_server` is the one way to a
 * running server, `server_failed` paces the restarts, and `update_idle_timer` must follow each
 * change that may leave nothing on screen.
 */
#include "core/windows/window_manager.hpp"

#include <algorithm>
#include <type_traits>

#include "core/base/log.hpp"

namespace calmora::windows {

namespace {
constexpr std::chrono::seconds monitor_report_timeout{5};
}

WindowManager::WindowManager(std::filesystem::path server_executable, const BridgeRouter& router, TimerFactory& timers)
    : m_router(router),
      m_timers(timers),
      m_connection(std::move(server_executable)),
      m_idle_timer(timers.make_timer()),
      m_monitor_timeout(timers.make_timer()),
      m_restart_timer(timers.make_timer()),
      m_healthy_timer(timers.make_timer()) {
    // Both callbacks capture `this`, so the manager must stay at one address while the connection
    // can call them.
    m_connection.on_message = [this](protocol::to_core::Message message) { handle(std::move(message)); };
    m_connection.on_lost = [this](const ServerEnd& end) { handle_lost(end); };
}

WindowManager::~WindowManager() { shut_down(); }

void WindowManager::shut_down() {
    // The timers stop before the connection, so a pending restart cannot bring the server up again
    // after this.
    m_idle_timer->stop();
    m_restart_timer->stop();
    m_healthy_timer->stop();
    m_connection.stop();
}

bool WindowManager::ensure_server() {
    // A process that runs but is no longer connected is on its way out: the caller has to wait for
    // its end, and no second one is started beside it.
    if (m_connection.running()) return m_connection.connected();
    // While a restart is pending, a new request does not start the server early; otherwise every
    // `show` would cut the pause between failures short.
    if (m_restart_timer->running()) return false;
    // These two flags describe one server process, so they are cleared for the new one.
    // `m_monitors` is kept, as the next report is compared with it.
    m_monitors_reported = false;
    m_server_made_windows = false;
    if (auto started = m_connection.start(); !started) {
        if (!m_streak_logged) log::error(started.error());
        m_streak_logged = true;
        // A failed start counts as a crash and sets the restart timer, so callers that get false
        // need not try again themselves.
        server_failed(true);
        return false;
    }
    // The count falls to zero only after ten seconds of running; a server that dies sooner adds to
    // the same streak.
    m_healthy_timer->start_once(healthy_run_time, [this] {
        if (m_streak_logged)
            log::info("the window server runs again after " + std::to_string(m_failures) + " failure(s)");
        m_failures = 0;
        m_streak_logged = false;
    });
    return true;
}

void WindowManager::server_failed(bool crashed) {
    // Without this the timer of the dead server could fire during the pause and wipe the count.
    m_healthy_timer->stop();
    ++m_failures;
    // A single crash is made good at once, so that killed windows come straight back; a server
    // that fails again waits 1 s, 2 s, 4 s … up to the longest delay. One that ended on its own
    // (its display may be going) waits from the first time.
    std::chrono::milliseconds delay = longest_restart_delay;
    // Failure 2 gives 0 doublings and 1 s, failure 3 gives 1 and 2 s, failure 7 gives 5 and 32 s.
    // From failure 8 on the longest delay of 60 s stands, and the limit of 6 also keeps the shift
    // small. A first clean end has 0 doublings too and waits 1 s.
    const int doublings = std::max(0, m_failures - 2);
    if (m_failures == 1 && crashed)
        delay = std::chrono::milliseconds(0);
    else if (doublings < 6)
        delay = std::min<std::chrono::milliseconds>(first_restart_delay * (1 << doublings), delay);
    if (m_failures > 1)
        log::debug("the window server failed " + std::to_string(m_failures) + " times in a row; next start in " +
                   std::to_string(delay.count()) + " ms");
    m_restart_timer->start_once(delay, [this] { restart(); });
}

void WindowManager::restart() {
    if (!windows_wanted()) return;  // it starts on demand, at once, when a window needs it
    // If the start fails again, `server_failed` has already set the next attempt.
    if (!ensure_server()) return;
    // Hidden windows are left out; `show` makes them when they are needed.
    for (auto& [label, window] : m_windows)
        if (window.visible && !window.materialized) materialize(label, window);
    // Requests that waited through the pause get a full timeout counted from this server's start.
    if (!m_monitor_requests.empty()) wait_for_monitor_report();
    update_idle_timer();
}

void WindowManager::wait_for_monitor_report() {
    // One timeout serves all waiting requests; a later request does not push it back.
    if (m_monitor_timeout->running()) return;
    // A server that never reports its monitors still gets the waiting requests answered.
    m_monitor_timeout->start_once(monitor_report_timeout, [this] {
        // If this server has reported nothing, the answer is empty, not the list of an earlier
        // server.
        answer_monitor_requests(m_monitors_reported ? std::optional(m_monitors) : std::nullopt);
    });
}

bool WindowManager::windows_wanted() const {
    if (!m_monitor_requests.empty()) return true;
    for (const auto& entry : m_windows)
        if (entry.second.visible) return true;
    return false;
}

std::optional<std::vector<Monitor>> WindowManager::last_known_monitors() const {
    // An empty list stands for no report so far, so callers get nothing instead of zero monitors.
    if (m_monitors.empty()) return std::nullopt;
    return m_monitors;
}

void WindowManager::create_window(const std::string& label, const WindowOptions& options) {
    // A window already under this label is closed first, and its owners get its destroyed event
    // before the new one is recorded.
    if (m_windows.count(label) != 0) close(label);
    Window& window = m_windows[label];
    // Each window gets a fresh id even under a reused label, so late messages about the old window
    // cannot be taken for the new one.
    window.id = ++m_last_id;
    window.options = options;
    window.visible = options.visible;
    // A window created hidden is only recorded; it costs no server until it is shown.
    if (window.visible) materialize(label, window);
    update_idle_timer();
}

void WindowManager::materialize(const std::string& label, Window& window) {
    // Without a server the window waits, still visible to its owners, until one runs again.
    if (!ensure_server()) return;
    WindowOptions options = window.options;
    // The stored options keep the visibility from creation. A window created hidden and shown
    // later has false there, so the current state is put into the copy that is sent.
    options.visible = window.visible;
    // Set on sending, not on confirmation, so that messages that follow go to the server at once;
    // a failed creation is undone in `destroyed`.
    window.materialized = true;
    m_server_made_windows = true;
    m_connection.send(protocol::to_server::CreateWindow{window.id, label, options});
}

bool WindowManager::exists(const std::string& label) const { return m_windows.count(label) != 0; }

bool WindowManager::is_visible(const std::string& label) const {
    auto found = m_windows.find(label);
    return found != m_windows.end() && found->second.visible;
}

void WindowManager::show(const std::string& label) {
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    Window& window = found->second;
    // Set before the server is asked for: if none can run now, `restart` finds the window by this
    // flag and makes it then.
    window.visible = true;
    if (window.materialized)
        m_connection.send(protocol::to_server::ShowWindow{window.id});
    else
        materialize(label, window);
    update_idle_timer();
}

void WindowManager::hide(const std::string& label) {
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    found->second.visible = false;
    // The server keeps the hidden window, so showing it again needs one message and no new page.
    if (found->second.materialized) m_connection.send(protocol::to_server::HideWindow{found->second.id});
    update_idle_timer();
}

void WindowManager::focus(const std::string& label) {
    auto found = m_windows.find(label);
    // A focus request for a window the server does not hold is dropped, not kept for later.
    if (found != m_windows.end() && found->second.materialized)
        m_connection.send(protocol::to_server::FocusWindow{found->second.id});
}

void WindowManager::move(const std::string& label, int x, int y) {
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    // The position is stored even when nothing can be sent, so a window made later, or made again
    // by a new server, appears there. The unit changes with it, since these coordinates are
    // physical pixels whatever the creation options used.
    found->second.options.x = x;
    found->second.options.y = y;
    found->second.options.position_unit = protocol::PositionUnit::physical;
    if (found->second.materialized) m_connection.send(protocol::to_server::MoveWindow{found->second.id, x, y});
}

void WindowManager::close(const std::string& label) {
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    // A copy, because the id and the flag are still needed after the entry is erased.
    const Window window = found->second;
    m_windows.erase(found);
    // The window is gone for its owners now, before the label can be used again, so a window
    // created next under the same label never sees its predecessor's destroyed event. The
    // server's confirmation only ends the wait in `m_closing`.
    if (window.materialized) {
        // The id also keeps the idle timer off until the server confirms the close.
        m_closing.insert(window.id);
        m_connection.send(protocol::to_server::CloseWindow{window.id});
    }
    window_events.emit(WindowEvent{label, WindowEventKind::destroyed});
    update_idle_timer();
}

void WindowManager::prepare_for_windows() {
    if (m_connection.running()) return;
    // Having made no window yet, the server gets the longer idle time here.
    if (ensure_server()) update_idle_timer();
}

void WindowManager::list_monitors(std::function<void(std::optional<std::vector<Monitor>>)> done) {
    // The list counts as current only if the running server itself has reported; otherwise the
    // request waits for its report.
    if (m_connection.running() && m_monitors_reported) {
        done(m_monitors);
        return;
    }
    // Queued before the server is asked for, so that a report, a timeout or the server's end can
    // each answer it.
    m_monitor_requests.push_back(std::move(done));
    if (!ensure_server()) {
        // A server that is ending answers when its end is reported; with none at all, what an
        // earlier server reported is the best answer there is.
        if (!m_connection.running()) answer_monitor_requests(last_known_monitors());
        return;
    }
    wait_for_monitor_report();
    update_idle_timer();
}

void WindowManager::choose_save_path(const std::string& parent_label, const std::string& title,
                                     const std::string& suggested_name,
                                     std::function<void(std::optional<std::string>)> done) {
    auto found = m_windows.find(parent_label);
    // A dialog needs a parent that the server holds and a connection to carry the request; without
    // them the caller is told at once, as if cancelled.
    if (found == m_windows.end() || !found->second.materialized || !m_connection.connected()) {
        done(std::nullopt);
        return;
    }
    const std::int64_t request_id = ++m_last_save_request;
    // Stored under its own number, so several dialogs can be open and each answer finds its
    // caller.
    m_save_requests.emplace(request_id, std::move(done));
    m_connection.send(protocol::to_server::ChooseSavePath{request_id, found->second.id, title, suggested_name});
    update_idle_timer();
}

void WindowManager::answer_save_requests() {
    // The requests are taken out before any is called, so a callback that asks again adds to a
    // fresh map and not to the one being walked.
    auto requests = std::move(m_save_requests);
    m_save_requests.clear();
    for (auto& [id, request] : requests) request(std::nullopt);
}

void WindowManager::answer_monitor_requests(std::optional<std::vector<Monitor>> monitors) {
    // Stopped first, so that a request made from a callback below can start a timeout of its own.
    m_monitor_timeout->stop();
    auto requests = std::move(m_monitor_requests);
    m_monitor_requests.clear();
    for (auto& request : requests) request(monitors);
}

void WindowManager::emit_to_all(PageEvent event, const nlohmann::json& payload) {
    // Events never start a server and are not kept for one; with none running there is no page to
    // hear them. The empty window id addresses all windows.
    if (m_connection.running())
        m_connection.send(protocol::to_server::EmitEvent{std::nullopt, std::string(name_of(event)), payload});
}

void WindowManager::emit_to(const std::string& label, PageEvent event, const nlohmann::json& payload) {
    auto found = m_windows.find(label);
    if (found != m_windows.end() && found->second.materialized)
        m_connection.send(protocol::to_server::EmitEvent{found->second.id, std::string(name_of(event)), payload});
}

std::optional<std::string> WindowManager::label_of(protocol::WindowId id) const {
    // Windows already closed have left the map, so their late messages find no label and are
    // dropped by the callers.
    for (const auto& [label, window] : m_windows)
        if (window.id == id) return label;
    return std::nullopt;
}

void WindowManager::destroyed(protocol::WindowId id, const std::string& failure) {
    // The closing set is looked at first, because `close` has already told the owners and a second
    // event would be wrong.
    if (m_closing.erase(id) != 0) {
        update_idle_timer();  // reported when it was closed
        return;
    }
    auto label = label_of(id);
    if (!label) return;  // a life that was already replaced or reported
    // Erased before the event, so a listener may create a window under the same label at once.
    m_windows.erase(*label);
    window_events.emit(WindowEvent{*label, WindowEventKind::destroyed, failure});
    update_idle_timer();
}

void WindowManager::handle(protocol::to_core::Message message) {
    using namespace protocol::to_core;
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Displays>) {
                // The first report of a fresh window server is a change only when it differs
                // from what an earlier server reported.
                const bool changed = !m_monitors.empty() && m.monitors != m_monitors;
                // Must be built before the list is moved into `m_monitors` below.
                std::string names;
                for (const auto& monitor : m.monitors)
                    names += " " + monitor.name + "@" + std::to_string(monitor.x) + "," + std::to_string(monitor.y);
                log::debug("window server reports " + std::to_string(m.monitors.size()) + " monitor(s):" + names);
                m_monitors = std::move(m.monitors);
                m_monitors_reported = true;
                // Waiting requests are answered before listeners hear of a change, and both see
                // the new list.
                answer_monitor_requests(m_monitors);
                if (changed) monitors_changed.emit(m_monitors);
            } else if constexpr (std::is_same_v<T, WindowCreated>) {
                if (auto label = label_of(m.window_id))
                    window_events.emit(WindowEvent{*label, WindowEventKind::created});
            } else if constexpr (std::is_same_v<T, WindowFailed>) {
                const auto label = label_of(m.window_id);
                log::error("failed to create window " + label.value_or("?") + ": " + m.error);
                // An empty failure text marks an ordinary end, so a failure without a message is
                // given one.
                destroyed(m.window_id, m.error.empty() ? "the window server could not make it" : m.error);
            } else if constexpr (std::is_same_v<T, WindowDestroyed>) {
                destroyed(m.window_id);
            } else if constexpr (std::is_same_v<T, CloseRequested>) {
                auto label = label_of(m.window_id);
                // A window that may not be closed ignores its frame's close and Alt+F4.
                if (!label || !m_windows[*label].options.closable) return;
                window_events.emit(WindowEvent{*label, WindowEventKind::close_requested});
            } else if constexpr (std::is_same_v<T, FocusLost>) {
                if (auto label = label_of(m.window_id))
                    window_events.emit(WindowEvent{*label, WindowEventKind::focus_lost});
            } else if constexpr (std::is_same_v<T, WindowEscaped>) {
                if (auto label = label_of(m.window_id))
                    window_events.emit(WindowEvent{*label, WindowEventKind::escaped});
            } else if constexpr (std::is_same_v<T, PageCall>) {
                const auto call_id = m.call_id;
                // The reply may come much later, when another server may be running; the pid taken
                // now ties the answer to the process that asked.
                auto reply = [this, call_id, pid = m_connection.pid()](Result<nlohmann::json> result) {
                    // An answer for a window server that has gone since is dropped with it.
                    if (!m_connection.running() || m_connection.pid() != pid) return;
                    if (result)
                        m_connection.send(protocol::to_server::ReplyCall{call_id, true, std::move(*result), ""});
                    else
                        m_connection.send(protocol::to_server::ReplyCall{call_id, false, nullptr, result.error()});
                };
                auto label = label_of(m.window_id);
                if (!label) {
                    reply(Error{"the calling window is unknown"});
                    return;
                }
                log::debug("page call " + m.op + " from " + *label);
                // The label comes from the core's own record, looked up by window id, and the
                // router judges the call's grant by it.
                m_router.dispatch(CallContext{*label, m.origin}, m.op, m.args, reply);
            } else if constexpr (std::is_same_v<T, SavePathChosen>) {
                auto found = m_save_requests.find(m.request_id);
                if (found == m_save_requests.end()) return;
                // The callback is taken out and its entry erased before it runs, so it may open
                // another dialog.
                auto done = std::move(found->second);
                m_save_requests.erase(found);
                update_idle_timer();
                done(std::move(m.path));
            } else {
                // A message type added to the variant without a branch here fails to compile.
                static_assert(std::is_same_v<T, InputActivity>);
                input_activity.emit();
            }
        },
        message);
}

void WindowManager::handle_lost(const ServerEnd& end) {
    // A server that ended on its own with status 0 lost its display or was told to end from
    // outside: its windows are no fault of theirs and wait for the next server. One that crashed
    // or failed took its windows with it: they are gone for their owners.
    if (end.clean) {
        log::debug("the window server " + end.description + " on its own");
    } else if (!m_streak_logged) {
        log::warning("the window server has gone (" + end.description + "); its windows are closed");
        m_streak_logged = true;
    }
    std::vector<std::string> gone;
    for (auto& [label, window] : m_windows) {
        // Windows still waiting for a server were not lost with this one and stay recorded.
        if (!window.materialized) continue;
        window.materialized = false;
        // After a crash only visible windows are given up. Hidden ones stay in either case and are
        // made again when shown; after a clean end the visible ones stay too, for `restart` to
        // make.
        if (window.visible && !end.clean) gone.push_back(label);
    }
    for (const auto& label : gone) m_windows.erase(label);
    // No confirmation can come any more, and leftover ids would keep the next server from ever
    // going idle.
    m_closing.clear();
    // Runs before the callbacks and events below: a window that a listener creates then finds the
    // restart pending and waits for it.
    server_failed(!end.clean);
    answer_monitor_requests(last_known_monitors());
    answer_save_requests();
    // Sent last, when the record is already consistent, since listeners may call back into this
    // class.
    for (const auto& label : gone) window_events.emit(WindowEvent{label, WindowEventKind::destroyed});
    update_idle_timer();
}

void WindowManager::update_idle_timer() {
    // Closes not yet confirmed, monitor requests and open save dialogs hold the server just as a
    // visible window does.
    bool any_visible = !m_closing.empty() || !m_monitor_requests.empty() || !m_save_requests.empty();
    for (const auto& entry : m_windows) any_visible = any_visible || entry.second.visible;
    if (!m_connection.running() || any_visible) {
        m_idle_timer->stop();
        return;
    }
    // Idle time counts from the first moment with nothing on screen; later calls neither extend it
    // nor change its length.
    if (m_idle_timer->running()) return;
    // Nothing is on screen, so a window the server still holds is a hidden one.
    const bool holds_hidden =
        std::any_of(m_windows.begin(), m_windows.end(), [](const auto& entry) { return entry.second.materialized; });
    // After a break whose window was closed, with nothing hidden, this is 5 s. With a hidden main
    // window, or a server started ahead that has made no window, it is 30 s.
    const auto idle_time =
        m_server_made_windows && !holds_hidden ? server_idle_time_holding_nothing : default_server_idle_time;
    m_idle_timer->start_once(idle_time, [this] {
        log::debug("no window visible for a while: ending the window server");
        // The windows stay recorded but no longer count as held, so the next `show` makes them
        // anew instead of messaging a server that is gone.
        for (auto& entry : m_windows) entry.second.materialized = false;
        // A server ended on purpose must not count later as one that kept running.
        m_healthy_timer->stop();
        m_connection.stop();
    });
}

}  // namespace calmora::windows
