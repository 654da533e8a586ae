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

WindowServer::WindowServer(const AssetTable& assets) : m_context(assets, [this] { return automation_view(); }) {}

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
    m_context.release();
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

WebKitWebView* WindowServer::automation_view() const {
    const ServerWindow* chosen = nullptr;
    auto rank = [](const ServerWindow& window) {
        return (window.is_visible() ? 2 : 0) + (window.label() == protocol::main_window_label ? 1 : 0);
    };
    for (const auto& [id, window] : m_windows)
        if (window->view() && (!chosen || rank(*window) > rank(*chosen))) chosen = window.get();
    return chosen ? chosen->view() : nullptr;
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
        if (!holds_web_windows()) m_context.release();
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
    WebKitWebView* related_view = nullptr;
    for (const auto& [id, window] : m_windows)
        if ((related_view = window->view())) break;
    auto created = PageWindow::create({request.window_id, request.label, request.options, m_context.acquire(),
                                       m_context.settings(), related_view, monitor, *m_placement},
                                      *this);
    if (!created) return Error{created.error()};
    return std::unique_ptr<ServerWindow>(std::move(*created));
}

bool WindowServer::holds_web_windows() const {
    return std::any_of(m_windows.begin(), m_windows.end(), [](const auto& entry) { return entry.second->view(); });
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
    PendingReply pending = it->second;
    m_pending.erase(it);
    if (pending.native_answer) {
        pending.native_answer(request.ok ? Result<nlohmann::json>(request.value)
                                         : Result<nlohmann::json>(Error{request.error}));
        return;
    }
    if (!pending.reply) {
        if (!request.ok) log::warning(pending.own_call + " failed: " + request.error);
        return;
    }
    if (request.ok) {
        const std::string text = request.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_from_json(pending.context, text.c_str());
        if (value) {
            webkit_script_message_reply_return_value(pending.reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(pending.reply, "the reply is not JSON");
        }
    } else {
        webkit_script_message_reply_return_error_message(pending.reply, request.error.c_str());
    }
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
}

void WindowServer::drop_pending_replies(protocol::WindowId window_id) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.window_id != window_id || (!it->second.reply && !it->second.native_answer)) {
            ++it;
            continue;
        }
        if (it->second.reply) {
            webkit_script_message_reply_unref(it->second.reply);
            g_object_unref(it->second.context);
        }
        it = m_pending.erase(it);
    }
}

void WindowServer::window_destroyed(PageWindow& destroyed) { forget_window(destroyed.id()); }

void WindowServer::native_window_destroyed(ServerWindow& destroyed) { forget_window(destroyed.id()); }

void WindowServer::forget_window(protocol::WindowId id) {
    drop_pending_replies(id);
    m_windows.erase(id);  // deletes the window
    send(protocol::to_core::WindowDestroyed{id});
    if (!holds_web_windows() && !m_replacing) m_context.release();
}

void WindowServer::close_requested(PageWindow& window) { send(protocol::to_core::CloseRequested{window.id()}); }

void WindowServer::focus_lost(PageWindow& window) { send(protocol::to_core::FocusLost{window.id()}); }

void WindowServer::window_escaped(PageWindow& window) { send(protocol::to_core::WindowEscaped{window.id()}); }

void WindowServer::native_focus_lost(ServerWindow& window) { send(protocol::to_core::FocusLost{window.id()}); }

void WindowServer::native_window_escaped(ServerWindow& window) { send(protocol::to_core::WindowEscaped{window.id()}); }

// Made in the name of our own page, as the page the window stands in for would make it.
void WindowServer::native_call(ServerWindow& window, std::string op, nlohmann::json args, CallAnswer answer) {
    const std::int64_t call_id = m_next_call_id++;
    m_pending.emplace(call_id, PendingReply{window.id(), nullptr, nullptr, op, std::move(answer)});
    if (!m_link) return;
    if (auto sent = m_link->send(protocol::to_core::PageCall{window.id(), call_id, std::string(page_origin),
                                                             std::move(op), std::move(args)});
        !sent)
        reply_call(protocol::to_server::ReplyCall{call_id, false, nullptr, "the call is too large: " + sent.error()});
}

void WindowServer::page_call(PageWindow& window, PageCallRequest request) {
    const std::int64_t call_id = m_next_call_id++;
    m_pending.emplace(call_id, PendingReply{window.id(), request.reply, request.context, {}});
    if (!m_link) return;
    // Refused here, to the page alone: the core would take a frame over the limit for a corrupt
    // stream and restart this server, reloading every window.
    if (auto sent = m_link->send(protocol::to_core::PageCall{window.id(), call_id, std::move(request.origin),
                                                             std::move(request.op), std::move(request.args)});
        !sent)
        reply_call(protocol::to_server::ReplyCall{call_id, false, nullptr, "the call is too large: " + sent.error()});
}

// The core opens the address if the window's page may (its permission checks apply as for any
// call of that page), so the call is made in the window's name.
void WindowServer::outside_address(PageWindow& window, const std::string& address) {
    // One rate for all windows: several windows' scripts cannot add up to more.
    if (!m_outside_open_rate.take(g_get_monotonic_time() / 1000)) {
        log::warning("window " + window.label() + ": not opening " + address + " outside: too many addresses at once");
        return;
    }
    const std::string what = "window " + window.label() + ": opening " + address + " outside";
    log::debug(what);
    const std::int64_t call_id = m_next_call_id++;
    m_pending.emplace(call_id, PendingReply{window.id(), nullptr, nullptr, what});
    send(protocol::to_core::PageCall{
        window.id(), call_id, window.origin(), protocol::open_url_operation, {{"url", address}}});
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
