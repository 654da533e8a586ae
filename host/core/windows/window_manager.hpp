#pragma once
// The window service of the core over the window server. Every window is known here from its
// creation; the window server is started when one must be on screen, holds the windows while
// it runs, and is told to exit once no window has been visible for a while: longer while it holds
// a hidden window the user may bring back, shorter once every window it made is closed. Hidden
// windows outlive the server: they are made again when shown.
//
// A window server that fails (cannot be started, crashes, or ends on its own) is started again:
// after a single crash at once, after further failures in a row with a pause that doubles each
// time, from one second up to a minute; the windows wanted meanwhile wait and are made when it
// runs. The first failure of a streak is
// logged, and so is its end, once a server has kept running for a while.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/windows/bridge_router.hpp"
#include "core/windows/window_server_connection.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::windows {

class WindowManager final : public WindowService {
public:
    // How long the window server may run with no window on screen while it holds a hidden one
    // (the main window, the tray panel) or has made none yet (started ahead of a break). Reopening
    // the main window or the tray panel within this time costs nothing; after it, the ~100 MB of a
    // web view and the toolkit go back to the system.
    static constexpr std::chrono::seconds default_server_idle_time{30};
    // How long it may run once every window it made has been closed, as at the end of a break:
    // there is nothing to reopen, only a window that follows straight on (the next break of a
    // chain) to wait for. About forty breaks a day each keep it this long.
    static constexpr std::chrono::seconds server_idle_time_holding_nothing{5};
    static constexpr std::chrono::seconds first_restart_delay{1};
    static constexpr std::chrono::seconds longest_restart_delay{60};
    // A server that has run this long ends a streak of failures.
    static constexpr std::chrono::seconds healthy_run_time{10};

    WindowManager(std::filesystem::path server_executable, const BridgeRouter& router, TimerFactory& timers);
    ~WindowManager() override;

    void create_window(const std::string& label, const WindowOptions& options) override;
    bool exists(const std::string& label) const override;
    bool is_visible(const std::string& label) const override;
    void show(const std::string& label) override;
    void hide(const std::string& label) override;
    void focus(const std::string& label) override;
    void move(const std::string& label, int x, int y) override;
    void close(const std::string& label) override;
    // Starts the window server ahead of a window (it ends again after the idle time if none comes).
    void prepare_for_windows() override;
    void list_monitors(std::function<void(std::optional<std::vector<Monitor>>)> done) override;
    void choose_save_path(const std::string& parent_label, const std::string& title, const std::string& suggested_name,
                          std::function<void(std::optional<std::string>)> done) override;
    void emit_to_all(PageEvent event, const nlohmann::json& payload) override;
    void emit_to(const std::string& label, PageEvent event, const nlohmann::json& payload) override;

    // Ends the window server (at quit).
    void shut_down();
    bool server_running() const { return m_connection.running(); }
    pid_t server_pid() const { return m_connection.pid(); }
    // Failures of the window server in a row (0 once one has kept running).
    int server_failures() const { return m_failures; }
    // The server runs with no window on screen and is told to end when the idle time is over.
    bool ending_when_idle() const { return m_idle_timer->running(); }
    // A restart after a failure is due (the server starts then if a window wants it).
    bool restart_pending() const { return m_restart_timer->running(); }

private:
    struct Window {
        protocol::WindowId id = 0;
        WindowOptions options;
        bool visible = false;
        bool materialized = false;  // the window server holds it
    };

    void handle(protocol::to_core::Message message);
    void handle_lost(const ServerEnd& end);
    // True when the server runs and can take requests; false while it cannot (then the windows
    // wanted wait for the restart).
    bool ensure_server();
    void server_failed(bool crashed);
    void restart();
    bool windows_wanted() const;
    std::optional<std::vector<Monitor>> last_known_monitors() const;
    void materialize(const std::string& label, Window& window);
    void destroyed(protocol::WindowId id, const std::string& failure = {});
    std::optional<std::string> label_of(protocol::WindowId id) const;
    void update_idle_timer();
    // Answers the monitor requests when the running server's report is late.
    void wait_for_monitor_report();
    void answer_monitor_requests(std::optional<std::vector<Monitor>> monitors);
    // Every save dialog still open ends as cancelled (the window server has gone).
    void answer_save_requests();

    const BridgeRouter& m_router;
    TimerFactory& m_timers;
    WindowServerConnection m_connection;
    std::unique_ptr<Timer> m_idle_timer;
    std::unique_ptr<Timer> m_monitor_timeout;
    std::unique_ptr<Timer> m_restart_timer;
    std::unique_ptr<Timer> m_healthy_timer;
    int m_failures = 0;
    bool m_streak_logged = false;
    std::map<std::string, Window> m_windows;
    // Windows asked to close whose end the window server has not confirmed yet.
    std::set<protocol::WindowId> m_closing;
    protocol::WindowId m_last_id = 0;
    std::vector<Monitor> m_monitors;
    bool m_monitors_reported = false;
    // The running server has made a window (not only been started ahead of one).
    bool m_server_made_windows = false;
    std::vector<std::function<void(std::optional<std::vector<Monitor>>)>> m_monitor_requests;
    // Save dialogs on screen, by request id; a dialog keeps the window server running.
    std::map<std::int64_t, std::function<void(std::optional<std::string>)>> m_save_requests;
    std::int64_t m_last_save_request = 0;
};

}  // namespace calmora::windows
