/*
 * Asks GNOME's compositor for the idle time with one blocking D-Bus call, fetching the session bus
 * for each question and turning a failure of either step into an error with GLib's message.
 */
#include "core/system/idle_time_linux.hpp"

#include <limits>

#include <gio/gio.h>

namespace calmora::system {

Result<std::int64_t> MutterIdleTimeSource::idle_milliseconds() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        Error failure{error->message};
        g_error_free(error);
        return failure;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
        "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
    g_object_unref(connection);
    if (!reply) {
        Error failure{error->message};
        g_error_free(error);
        return failure;
    }
    guint64 idle = 0;
    g_variant_get(reply, "(t)", &idle);
    g_variant_unref(reply);
    // The reply is unsigned; a value above 2^63 - 1 is held at that limit, since a plain cast
    // would make it negative.
    constexpr auto largest = static_cast<guint64>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(idle > largest ? largest : idle);
}

}  // namespace calmora::system
