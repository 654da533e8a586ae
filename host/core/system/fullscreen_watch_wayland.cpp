#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>

#include <wayland-client.h>

#include "core/base/log.hpp"
#include "core/system/busy_watch_linux.hpp"
#include "core/system/wayland_connection.hpp"
#include "core/system/window_state.hpp"
#include "plasma-window-management-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace calmora::system {
namespace {

// The newest versions whose events the listeners below know.
constexpr std::uint32_t wlr_version = 3;
constexpr std::uint32_t plasma_version = 16;
// Plasma windows are released with their destroy request, which came in this version.
constexpr std::uint32_t plasma_oldest_version = ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION;
// More windows than anyone keeps open: those beyond are not followed.
constexpr std::size_t max_windows = 512;

// libwayland wants a handler for every event of a listener, also those not needed here.
template <typename Handler>
struct Ignored;
template <typename... Args>
struct Ignored<void (*)(Args...)> {
    static void handle(Args...) {}
};
template <typename Listener, typename Handler>
Handler handler_of(Handler Listener::*);
template <auto event>
constexpr auto ignore = &Ignored<decltype(handler_of(event))>::handle;

class Connection;

// One window of another program, as the compositor describes it.
struct Window {
    Connection* owner = nullptr;
    void* object = nullptr;  // zwlr_foreign_toplevel_handle_v1 or org_kde_plasma_window
    WindowState state;
    WindowState pending;  // wlroots: the state until its "done"
};

// A connection to the compositor with one of the two window lists that compositors offer other
// programs: wlroots' foreign toplevels (sway and the other wlroots desktops) or KDE's window
// management (KWin). Both send every window's state as it changes; the events are read from the
// main loop, and the connection holds only a few flags per window.
class Connection {
public:
    // Null where no compositor answers.
    static std::unique_ptr<Connection> open() {
        auto connection = std::unique_ptr<Connection>(new Connection());
        connection->m_display = wl_display_connect(nullptr);
        if (!connection->m_display) {
            log::debug("No full-screen windows are seen: cannot connect to the Wayland display " +
                       wayland_display_name());
            return nullptr;
        }
        // The globals and the end of their list arrive through the main loop, like everything
        // after them: nothing here waits for the compositor.
        static const wl_registry_listener registry_listener{&Connection::on_global,
                                                            ignore<&wl_registry_listener::global_remove>};
        connection->m_registry = wl_display_get_registry(connection->m_display);
        wl_registry_add_listener(connection->m_registry, &registry_listener, connection.get());
        static const wl_callback_listener listed{&Connection::on_globals_listed};
        connection->m_globals_listed = wl_display_sync(connection->m_display);
        wl_callback_add_listener(connection->m_globals_listed, &listed, connection.get());
        wl_display_flush(connection->m_display);
        return connection;
    }

    ~Connection() {
        for (Window& window : m_windows) release(window);
        if (m_wlr) zwlr_foreign_toplevel_manager_v1_destroy(m_wlr);
        if (m_plasma) org_kde_plasma_window_management_destroy(m_plasma);
        if (m_globals_listed) wl_callback_destroy(m_globals_listed);
        if (m_registry) wl_registry_destroy(m_registry);
        if (m_display) wl_display_disconnect(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return m_display; }

    // Handles what the compositor sent. False when the connection is gone or has nothing to tell:
    // the compositor offers neither window list.
    bool read() { return read_wayland_events(m_display) && (m_globals_listed || m_wlr || m_plasma); }

    bool busy() const {
        return std::any_of(m_windows.begin(), m_windows.end(),
                           [](const Window& window) { return is_fullscreen_work(window.state); });
    }

private:
    Connection() = default;

    static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
        auto* self = static_cast<Connection*>(data);
        if (self->m_wlr || self->m_plasma) return;
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
            static const zwlr_foreign_toplevel_manager_v1_listener listener{&Connection::on_toplevel,
                                                                            &Connection::on_wlr_finished};
            self->m_wlr = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, wlr_version)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->m_wlr, &listener, self);
        } else if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0 &&
                   version >= plasma_oldest_version) {
            using Listener = org_kde_plasma_window_management_listener;
            // Named members: newer protocol files add events of versions beyond the one bound here,
            // which never arrive and stay empty.
            static const Listener listener = [] {
                Listener events{};
                events.show_desktop_changed = ignore<&Listener::show_desktop_changed>;
                events.window = &Connection::on_plasma_window;
                events.stacking_order_changed = ignore<&Listener::stacking_order_changed>;
                events.stacking_order_uuid_changed = ignore<&Listener::stacking_order_uuid_changed>;
                events.window_with_uuid = &Connection::on_plasma_window_with_uuid;
                return events;
            }();
            self->m_plasma = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
                registry, name, &org_kde_plasma_window_management_interface, std::min(version, plasma_version)));
            org_kde_plasma_window_management_add_listener(self->m_plasma, &listener, self);
        }
    }

    static void on_globals_listed(void* data, wl_callback* callback, std::uint32_t) {
        auto* self = static_cast<Connection*>(data);
        wl_callback_destroy(callback);
        self->m_globals_listed = nullptr;
        if (!self->m_wlr && !self->m_plasma)
            log::debug("No full-screen windows are seen: the Wayland compositor lists no windows of other programs");
    }

    Window* add_window(void* object) {
        if (m_windows.size() >= max_windows) return nullptr;
        return &m_windows.emplace_back(Window{this, object, {}, {}});
    }

    void forget(Window* window) {
        release(*window);
        m_windows.remove_if([window](const Window& each) { return &each == window; });
    }

    void release(Window& window) {
        if (m_wlr)
            zwlr_foreign_toplevel_handle_v1_destroy(static_cast<zwlr_foreign_toplevel_handle_v1*>(window.object));
        else
            org_kde_plasma_window_destroy(static_cast<org_kde_plasma_window*>(window.object));
    }

    // wlroots: each toplevel's app_id and state, complete at "done".
    static void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<Connection*>(data);
        using Listener = zwlr_foreign_toplevel_handle_v1_listener;
        static const Listener listener{ignore<&Listener::title>,
                                       [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
                                           static_cast<Window*>(data)->pending.own = is_own_app_id(app_id);
                                       },
                                       ignore<&Listener::output_enter>,
                                       ignore<&Listener::output_leave>,
                                       [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
                                           read_toplevel_states(states->data, states->size,
                                                                static_cast<Window*>(data)->pending);
                                       },
                                       [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                                           auto* window = static_cast<Window*>(data);
                                           window->state = window->pending;
                                       },
                                       [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                                           auto* window = static_cast<Window*>(data);
                                           window->owner->forget(window);
                                       },
                                       ignore<&Listener::parent>};
        Window* window = self->add_window(handle);
        if (!window) {
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
            return;
        }
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, window);
    }

    static void on_wlr_finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
        auto* self = static_cast<Connection*>(data);
        for (Window& window : self->m_windows) self->release(window);
        self->m_windows.clear();
        zwlr_foreign_toplevel_manager_v1_destroy(self->m_wlr);
        self->m_wlr = nullptr;
    }

    // KDE: each window's app_id and state flags, as they change. Versions from 13 on name a
    // window by its uuid, and its number is deprecated.
    static void on_plasma_window(void* data, org_kde_plasma_window_management* manager, std::uint32_t id) {
        if (org_kde_plasma_window_management_get_version(manager) >=
            ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION)
            return;
        static_cast<Connection*>(data)->follow_plasma_window(
            [&] { return org_kde_plasma_window_management_get_window(manager, id); });
    }
    static void on_plasma_window_with_uuid(void* data, org_kde_plasma_window_management* manager, std::uint32_t,
                                           const char* uuid) {
        static_cast<Connection*>(data)->follow_plasma_window(
            [&] { return org_kde_plasma_window_management_get_window_by_uuid(manager, uuid); });
    }

    template <typename GetWindow>
    void follow_plasma_window(GetWindow get_window) {
        if (m_windows.size() >= max_windows) return;
        using Listener = org_kde_plasma_window_listener;
        // Named members, as above: events of versions beyond the one bound stay empty.
        static const Listener listener = [] {
            Listener events{};
            events.title_changed = ignore<&Listener::title_changed>;
            events.app_id_changed = [](void* data, org_kde_plasma_window*, const char* app_id) {
                static_cast<Window*>(data)->state.own = is_own_app_id(app_id);
            };
            events.state_changed = [](void* data, org_kde_plasma_window*, std::uint32_t flags) {
                read_plasma_flags(flags, static_cast<Window*>(data)->state);
            };
            events.virtual_desktop_changed = ignore<&Listener::virtual_desktop_changed>;
            events.themed_icon_name_changed = ignore<&Listener::themed_icon_name_changed>;
            events.unmapped = [](void* data, org_kde_plasma_window*) {
                auto* window = static_cast<Window*>(data);
                window->owner->forget(window);
            };
            events.initial_state = ignore<&Listener::initial_state>;
            events.parent_window = ignore<&Listener::parent_window>;
            events.geometry = ignore<&Listener::geometry>;
            events.icon_changed = ignore<&Listener::icon_changed>;
            events.pid_changed = ignore<&Listener::pid_changed>;
            events.virtual_desktop_entered = ignore<&Listener::virtual_desktop_entered>;
            events.virtual_desktop_left = ignore<&Listener::virtual_desktop_left>;
            events.application_menu = ignore<&Listener::application_menu>;
            events.activity_entered = ignore<&Listener::activity_entered>;
            events.activity_left = ignore<&Listener::activity_left>;
            events.resource_name_changed = ignore<&Listener::resource_name_changed>;
            return events;
        }();
        org_kde_plasma_window* object = get_window();
        Window* window = add_window(object);
        org_kde_plasma_window_add_listener(object, &listener, window);
    }

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_callback* m_globals_listed = nullptr;  // until the compositor has listed its globals
    zwlr_foreign_toplevel_manager_v1* m_wlr = nullptr;
    org_kde_plasma_window_management* m_plasma = nullptr;
    std::list<Window> m_windows;  // stable addresses: each is its object's listener data
};

// Connected only while watching; the compositor tells every change, so a look costs nothing.
class WaylandFullscreenWatch final : public BusyWatch {
public:
    ~WaylandFullscreenWatch() override { set_watching(false); }

    void set_watching(bool watching) override {
        if (watching && !m_connection) {
            m_connection = Connection::open();
            if (m_connection) m_source = watch_wayland_display(m_connection->display(), &on_readable, this);
        } else if (!watching && m_connection) {
            g_source_remove(m_source);
            m_source = 0;
            m_connection.reset();
        }
    }

    bool busy() const override { return m_connection && m_connection->busy(); }

private:
    // A connection that is lost or has nothing to tell is let go at once; the next watch connects again.
    static gboolean on_readable(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<WaylandFullscreenWatch*>(data);
        if (self->m_connection->read()) return G_SOURCE_CONTINUE;
        self->m_source = 0;
        self->m_connection.reset();
        return G_SOURCE_REMOVE;
    }

    std::unique_ptr<Connection> m_connection;
    guint m_source = 0;
};

}  // namespace

std::unique_ptr<BusyWatch> make_wayland_fullscreen_watch() { return std::make_unique<WaylandFullscreenWatch>(); }

}  // namespace calmora::system
