#include "ui/server/window_server.hpp"

#include <algorithm>
#include <vector>

#include "core/base/log.hpp"
#include "ui/break/break_window.hpp"
#include "ui/bridge/bridge_text.hpp"
#include "ui/server/save_dialog.hpp"

namespace calmora::ui {
namespace {

// Input is reported at most once a second: the core only needs to know that someone is there.
constexpr gint64 input_report_interval_us = G_USEC_PER_SEC;

void set_default_icon(std::span<const std::uint8_t> png) {
    if (png.empty()) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
    } else {
        log::warning("the embedded window icon cannot be read");
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

}  // namespace

WindowServer::WindowServer(const AssetTable& assets) : m_assets(assets) {}

WindowServer::~WindowServer() {
    quit();
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    if (m_loop) g_main_loop_unref(m_loop);
}

Status WindowServer::start(int socket_fd) {
    auto link =
        CoreLink::open(socket_fd, {
                                      [this](protocol::to_server::Message message) { handle(std::move(message)); },
                                      [this] { quit(); },
                                  });
    if (!link) return Error{link.error()};
    m_link = std::move(*link);

    set_default_icon(window_icon_png());
    m_color_scheme = std::make_unique<DesktopColorScheme>();
    gdk_event_handler_set(on_gdk_event, this, nullptr);
    m_displays = std::make_unique<Displays>(
        gdk_display_get_default(),
        [this](const std::vector<protocol::Monitor>& monitors) { send(protocol::to_core::Displays{monitors}); });
    m_placement = make_window_placement(*m_displays);
    return ok_status();
}

void WindowServer::run() {
    if (m_quitting) return;
    m_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_loop);
}

void WindowServer::quit() {
    if (m_quitting) return;
    m_quitting = true;
    std::vector<protocol::WindowId> ids;
    for (const auto& [id, window] : m_windows) ids.push_back(id);
    for (auto id : ids)
        if (auto* page_window = window(id)) page_window->destroy();
    m_windows.clear();
    if (m_web) m_web->release();
    if (m_loop) g_main_loop_quit(m_loop);
}

void WindowServer::send(const protocol::to_core::Message& message) {
    if (!m_link) return;
    if (auto sent = m_link->send(message); !sent) log::error("message to the core dropped: " + sent.error());
}

ServerWindow* WindowServer::window(protocol::WindowId id) {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void WindowServer::handle(protocol::to_server::Message message) {
    using namespace protocol::to_server;
    if (m_quitting) return;
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, CreateWindow>) {
                create_window(m);
            } else if constexpr (std::is_same_v<T, EmitEvent>) {
                emit_event(m);
            } else if constexpr (std::is_same_v<T, ReplyCall>) {
                reply_call(m);
            } else if constexpr (std::is_same_v<T, Quit>) {
                quit();
            } else if constexpr (std::is_same_v<T, ChooseSavePath>) {
                ServerWindow* parent = window(m.window_id);
                if (!parent) {
                    send(protocol::to_core::SavePathChosen{m.request_id, std::nullopt});
                    return;
                }
                choose_save_path(parent->gtk_window(), m.title, m.suggested_name,
                                 [this, id = m.request_id](std::optional<std::string> path) {
                                     send(protocol::to_core::SavePathChosen{id, std::move(path)});
                                 });
            } else {
                ServerWindow* target = window(m.window_id);
                if (!target) {
                    // The window may have gone while the request was on its way; its destroyed
                    // event tells the core.
                    log::debug("request for unknown window " + std::to_string(m.window_id));
                    return;
                }
                if constexpr (std::is_same_v<T, ShowWindow>)
                    target->show();
                else if constexpr (std::is_same_v<T, HideWindow>)
                    target->hide();
                else if constexpr (std::is_same_v<T, FocusWindow>)
                    target->focus();
                else if constexpr (std::is_same_v<T, MoveWindow>)
                    target->move(m.x, m.y);
                else if constexpr (std::is_same_v<T, CloseWindow>)
                    target->destroy();
            }
        },
        message);
}

void WindowServer::create_window(const protocol::to_server::CreateWindow& request) {
    if (m_windows.contains(request.window_id)) {
        send(protocol::to_core::WindowFailed{request.window_id,
                                             "window " + std::to_string(request.window_id) + " already exists"});
        return;
    }
    // A label names one window at a time: the old holder goes first, and the core hears of it.
    // The shared context stays, since a new view is about to need it.
    m_replacing = true;
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->second->label() == request.label) {
            it->second->destroy();
            break;
        }
    }
    m_replacing = false;

    std::optional<ConnectedMonitor> monitor;
    if (request.options.placement == protocol::Placement::fullscreen && !request.options.monitor.empty()) {
        monitor = m_displays->find(request.options.monitor);
        if (!monitor) log::debug("monitor " + request.options.monitor + " is not connected; default placement");
    }
    auto created = make_window(request, monitor);
    if (!created) {
        if (m_web && !holds_web_windows()) m_web->release();
        send(protocol::to_core::WindowFailed{request.window_id, created.error()});
        return;
    }
    m_windows.emplace(request.window_id, std::move(*created));
    send(protocol::to_core::WindowCreated{request.window_id});
}

Result<std::unique_ptr<ServerWindow>> WindowServer::make_window(const protocol::to_server::CreateWindow& request,
                                                                const std::optional<ConnectedMonitor>& monitor) {
    // A break window needs no web engine at all.
    if (break_clock::is_break_window_address(request.options.url))
        return std::unique_ptr<ServerWindow>(
            BreakWindow::create({request.window_id, request.label, request.options, monitor, *m_placement}, *this));
    if (!m_web) {
        auto loaded = load_web_windows(m_assets);
        if (!loaded) return Error{loaded.error()};
        m_web = std::move(*loaded);
    }
    return m_web->create({request.window_id, request.label, request.options, monitor, *m_placement}, *this);
}

bool WindowServer::holds_web_windows() const {
    return std::any_of(m_windows.begin(), m_windows.end(),
                       [](const auto& entry) { return entry.second->shows_page(); });
}

void WindowServer::emit_event(const protocol::to_server::EmitEvent& request) {
    if (request.window_id) {
        if (auto* target = window(*request.window_id)) target->deliver_event(request.event, request.payload);
        return;
    }
    for (const auto& [id, target] : m_windows) target->deliver_event(request.event, request.payload);
}

void WindowServer::reply_call(const protocol::to_server::ReplyCall& request) {
    auto it = m_pending.find(request.call_id);
    if (it == m_pending.end()) return;
    PendingReply pending = std::move(it->second);
    m_pending.erase(it);
    if (pending.answer) {
        pending.answer(request.ok ? Result<nlohmann::json>(request.value)
                                  : Result<nlohmann::json>(Error{request.error}));
        return;
    }
    if (!request.ok) log::warning(pending.own_call + " failed: " + request.error);
}

// A window's calls that wait for an answer go with it; the server's own calls in its name stay,
// so that their failures are still logged.
void WindowServer::drop_pending_replies(protocol::WindowId window_id) {
    std::erase_if(m_pending, [window_id](const auto& entry) {
        return entry.second.window_id == window_id && entry.second.answer;
    });
}

void WindowServer::window_destroyed(ServerWindow& destroyed) { forget_window(destroyed.id()); }

void WindowServer::native_window_destroyed(ServerWindow& destroyed) { forget_window(destroyed.id()); }

void WindowServer::forget_window(protocol::WindowId id) {
    drop_pending_replies(id);
    m_windows.erase(id);  // deletes the window
    send(protocol::to_core::WindowDestroyed{id});
    if (m_web && !holds_web_windows() && !m_replacing) m_web->release();
}

void WindowServer::close_requested(ServerWindow& window) { send(protocol::to_core::CloseRequested{window.id()}); }

void WindowServer::focus_lost(ServerWindow& window) { send(protocol::to_core::FocusLost{window.id()}); }

void WindowServer::window_escaped(ServerWindow& window) { send(protocol::to_core::WindowEscaped{window.id()}); }

void WindowServer::native_focus_lost(ServerWindow& window) { send(protocol::to_core::FocusLost{window.id()}); }

void WindowServer::native_window_escaped(ServerWindow& window) { send(protocol::to_core::WindowEscaped{window.id()}); }

// Made in the name of our own page, as the page the window stands in for would make it.
void WindowServer::native_call(ServerWindow& window, std::string op, nlohmann::json args, CallAnswer answer) {
    call_core(window, std::string(page_origin), op, std::move(args), {window.id(), op, std::move(answer)});
}

void WindowServer::page_call(ServerWindow& window, PageCall call) {
    call_core(window, std::move(call.origin), call.op, std::move(call.args), {window.id(), {}, std::move(call.answer)});
}

void WindowServer::call_core(ServerWindow& window, std::string origin, std::string op, nlohmann::json args,
                             PendingReply pending) {
    const std::int64_t call_id = m_next_call_id++;
    m_pending.emplace(call_id, std::move(pending));
    if (!m_link) return;
    // Refused here, to the window alone: the core would take a frame over the limit for a
    // corrupt stream and restart this server, reloading every window.
    if (auto sent = m_link->send(
            protocol::to_core::PageCall{window.id(), call_id, std::move(origin), std::move(op), std::move(args)});
        !sent)
        reply_call(protocol::to_server::ReplyCall{call_id, false, nullptr, "the call is too large: " + sent.error()});
}

// The core opens the address if the window's page may (its permission checks apply as for any
// call of that page), so the call is made in the window's name.
void WindowServer::outside_address(ServerWindow& window, const std::string& origin, const std::string& address) {
    // One rate for all windows: several windows' scripts cannot add up to more.
    if (!m_outside_open_rate.take(g_get_monotonic_time() / 1000)) {
        log::warning("window " + window.label() + ": not opening " + address + " outside: too many addresses at once");
        return;
    }
    const std::string what = "window " + window.label() + ": opening " + address + " outside";
    log::debug(what);
    call_core(window, origin, std::string(protocol::open_url_operation), {{"url", address}}, {window.id(), what});
}

// Every event of the process passes here before GTK dispatches it, so input is seen whichever
// widget (usually the web view) goes on to consume it.
void WindowServer::on_gdk_event(GdkEvent* event, gpointer self) {
    switch (gdk_event_get_event_type(event)) {
        case GDK_KEY_PRESS:
        case GDK_BUTTON_PRESS:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
            static_cast<WindowServer*>(self)->note_input();
            break;
        default:
            break;
    }
    gtk_main_do_event(event);
}

void WindowServer::note_input() {
    const gint64 now = g_get_monotonic_time();
    if (m_last_input_report && now - *m_last_input_report < input_report_interval_us) return;
    m_last_input_report = now;
    send(protocol::to_core::InputActivity{});
}

}  // namespace calmora::ui
