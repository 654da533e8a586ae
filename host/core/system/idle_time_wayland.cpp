#include "core/system/idle_time_linux.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include <wayland-client.h>

#include "core/system/wayland_connection.hpp"
#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace calmora::system {

namespace {

// How long without input the compositor waits before it tells us the user is idle. The idle
// time is known to within this much: below it we answer 0.
constexpr std::uint32_t notification_timeout_ms = 1000;

}  // namespace

// One connection to the compositor with one idle notification on the first seat. The compositor
// says when the seat has been without input for the timeout ("idled") and when input comes again
// ("resumed"); the idle time is counted from the first of those, timeout included.
struct WaylandIdleTimeSource::Connection {
    explicit Connection(MonotonicClock clock) : clock(std::move(clock)) {}
    ~Connection() {
        if (watch) g_source_remove(watch);
        if (ext_notification) ext_idle_notification_v1_destroy(ext_notification);
        if (ext_notifier) ext_idle_notifier_v1_destroy(ext_notifier);
        if (kde_timeout) org_kde_kwin_idle_timeout_release(kde_timeout);
        if (kde_idle) org_kde_kwin_idle_destroy(kde_idle);
        if (seat) wl_seat_destroy(seat);
        if (display) wl_display_disconnect(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* self = static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->ext_notifier)
            self->ext_notifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !self->kde_idle)
            self->kde_idle =
                static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    static void on_global_removed(void*, wl_registry*, std::uint32_t) {}

    void idled() { idle_since = clock() - notification_timeout_ms; }
    void resumed() { idle_since.reset(); }

    static void on_ext_idled(void* data, ext_idle_notification_v1*) { static_cast<Connection*>(data)->idled(); }
    static void on_ext_resumed(void* data, ext_idle_notification_v1*) { static_cast<Connection*>(data)->resumed(); }
    static void on_kde_idle(void* data, org_kde_kwin_idle_timeout*) { static_cast<Connection*>(data)->idled(); }
    static void on_kde_resumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<Connection*>(data)->resumed(); }

    // Events are handled as they arrive while the main loop runs, so "idled" is timed when the
    // compositor sent it, not at the next question.
    static gboolean on_readable(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<Connection*>(data);
        if (read_wayland_events(self->display)) return G_SOURCE_CONTINUE;
        self->watch = 0;
        return G_SOURCE_REMOVE;
    }

    MonotonicClock clock;
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* ext_notifier = nullptr;
    ext_idle_notification_v1* ext_notification = nullptr;
    org_kde_kwin_idle* kde_idle = nullptr;
    org_kde_kwin_idle_timeout* kde_timeout = nullptr;
    std::optional<std::int64_t> idle_since;
    guint watch = 0;
};

Result<std::unique_ptr<WaylandIdleTimeSource::Connection>> WaylandIdleTimeSource::open_connection() {
    auto connection = std::make_unique<Connection>(m_clock);
    connection->display = wl_display_connect(nullptr);
    if (!connection->display) return Error{"cannot connect to the Wayland display " + wayland_display_name()};

    static const wl_registry_listener registry_listener{&Connection::on_global, &Connection::on_global_removed};
    wl_registry* registry = wl_display_get_registry(connection->display);
    wl_registry_add_listener(registry, &registry_listener, connection.get());
    const int answered = wl_display_roundtrip(connection->display);
    wl_registry_destroy(registry);
    if (answered < 0) return Error{wayland_lost_reason(connection->display)};
    if (!connection->seat) return Error{"the Wayland compositor " + wayland_display_name() + " has no seat"};

    // The standard protocol where the compositor has it; KDE's older one (Plasma 5, wlroots up to
    // 0.16) otherwise.
    if (connection->ext_notifier) {
        static const ext_idle_notification_v1_listener listener{&Connection::on_ext_idled, &Connection::on_ext_resumed};
        connection->ext_notification = ext_idle_notifier_v1_get_idle_notification(
            connection->ext_notifier, notification_timeout_ms, connection->seat);
        ext_idle_notification_v1_add_listener(connection->ext_notification, &listener, connection.get());
    } else if (connection->kde_idle) {
        static const org_kde_kwin_idle_timeout_listener listener{&Connection::on_kde_idle, &Connection::on_kde_resumed};
        connection->kde_timeout =
            org_kde_kwin_idle_get_idle_timeout(connection->kde_idle, connection->seat, notification_timeout_ms);
        org_kde_kwin_idle_timeout_add_listener(connection->kde_timeout, &listener, connection.get());
    } else {
        return Error{"the Wayland compositor " + wayland_display_name() + " offers no idle notifications"};
    }
    if (wl_display_roundtrip(connection->display) < 0) return Error{wayland_lost_reason(connection->display)};

    connection->watch = watch_wayland_display(connection->display, &Connection::on_readable, connection.get());
    return connection;
}

WaylandIdleTimeSource::WaylandIdleTimeSource(MonotonicClock clock) : m_clock(std::move(clock)) {}
WaylandIdleTimeSource::~WaylandIdleTimeSource() = default;

Result<std::int64_t> WaylandIdleTimeSource::idle_milliseconds() {
    if (!m_connection) m_connection = std::make_unique<Result<std::unique_ptr<Connection>>>(open_connection());
    if (!m_connection->ok()) return Error{m_connection->error()};
    Connection& connection = *m_connection->value();
    if (!read_wayland_events(connection.display)) {
        Error lost{wayland_lost_reason(connection.display)};
        // A compositor that went away may come back (a restarted session); the next call tries.
        m_connection.reset();
        return lost;
    }
    if (!connection.idle_since) return std::int64_t{0};
    return std::max<std::int64_t>(0, m_clock() - *connection.idle_since);
}

}  // namespace calmora::system
