#pragma once
// The window server: holds the windows the core asks for, relays their pages' calls and the
// windows' events to the core, and decides nothing itself.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "protocol/message.hpp"
#include "shared/result.hpp"
#include "ui/assets/asset_table.hpp"
#include "ui/bridge/outside_navigation.hpp"
#include "ui/server/color_scheme.hpp"
#include "ui/server/core_link.hpp"
#include "ui/server/displays.hpp"
#include "ui/server/web_windows.hpp"
#include "ui/server/window_placement.hpp"

namespace calmora::ui {

class WindowServer final : public WebWindowObserver, public NativeWindowObserver {
public:
    explicit WindowServer(const AssetTable& assets);
    ~WindowServer() override;
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // Connects to the core over `socket_fd` and reports the displays.
    Status start(int socket_fd);
    // Runs until `quit`.
    void run();
    // Destroys every window and ends `run`; safe to call more than once, and before `run`.
    void quit();

private:
    // A window's call waiting for the core's answer. The window server's own calls (an outside
    // address to open) have no answer to give, only what the call was about for the log.
    struct PendingReply {
        protocol::WindowId window_id;
        std::string own_call;
        CallAnswer answer = {};
    };

    void handle(protocol::to_server::Message message);
    void create_window(const protocol::to_server::CreateWindow& request);
    void emit_event(const protocol::to_server::EmitEvent& request);
    void reply_call(const protocol::to_server::ReplyCall& request);
    ServerWindow* window(protocol::WindowId id);
    // Makes the window the request asks for: a break drawn natively, any other a page, with the
    // web engine loaded for the first.
    Result<std::unique_ptr<ServerWindow>> make_window(const protocol::to_server::CreateWindow& request,
                                                      const std::optional<ConnectedMonitor>& monitor);
    bool holds_web_windows() const;
    void forget_window(protocol::WindowId id);
    void drop_pending_replies(protocol::WindowId window_id);
    void send(const protocol::to_core::Message& message);

    void window_destroyed(ServerWindow& window) override;
    void close_requested(ServerWindow& window) override;
    void focus_lost(ServerWindow& window) override;
    void window_escaped(ServerWindow& window) override;
    void page_call(ServerWindow& window, PageCall call) override;
    void outside_address(ServerWindow& window, const std::string& origin, const std::string& address) override;
    // Sends a call in the window's name; `answer`, if any, hears the core's reply.
    void call_core(ServerWindow& window, std::string origin, std::string op, nlohmann::json args, PendingReply pending);

    void native_window_destroyed(ServerWindow& window) override;
    void native_focus_lost(ServerWindow& window) override;
    void native_window_escaped(ServerWindow& window) override;
    void native_call(ServerWindow& window, std::string op, nlohmann::json args, CallAnswer answer) override;

    static void on_gdk_event(GdkEvent* event, gpointer self);
    void note_input();

    const AssetTable& m_assets;
    // Loaded with the first web window.
    std::unique_ptr<WebWindows> m_web;
    std::unique_ptr<CoreLink> m_link;
    std::unique_ptr<Displays> m_displays;
    std::unique_ptr<WindowPlacement> m_placement;
    std::unique_ptr<DesktopColorScheme> m_color_scheme;
    std::map<protocol::WindowId, std::unique_ptr<ServerWindow>> m_windows;
    std::map<std::int64_t, PendingReply> m_pending;
    std::int64_t m_next_call_id = 1;
    // How often the person's navigations may open addresses outside, all windows together.
    OutsideOpenRate m_outside_open_rate;
    std::optional<gint64> m_last_input_report;
    GMainLoop* m_loop = nullptr;
    bool m_quitting = false;
    bool m_replacing = false;
};

}  // namespace calmora::ui
