#include "core/system/idle_time_linux.hpp"

#include <limits>

#include <gio/gio.h>

namespace calmora::system {

namespace {

// Calls a method without arguments on the session bus and gives its reply, or the error. A service
// that is not running is not started for the question; an answer that takes longer than half a
// second counts as none.
Result<GVariant*> call_session_method(const char* service, const char* path, const char* interface, const char* method,
                                      const GVariantType* reply_type) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        Error failure{error->message};
        g_error_free(error);
        return failure;
    }
    GVariant* reply = g_dbus_connection_call_sync(connection, service, path, interface, method, nullptr, reply_type,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
    g_object_unref(connection);
    if (!reply) {
        Error failure{error->message};
        g_error_free(error);
        return failure;
    }
    return reply;
}

}  // namespace

Result<std::int64_t> MutterIdleTimeSource::idle_milliseconds() {
    auto reply = call_session_method("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                     "org.gnome.Mutter.IdleMonitor", "GetIdletime", G_VARIANT_TYPE("(t)"));
    if (!reply) return Error{reply.error()};
    guint64 idle = 0;
    g_variant_get(*reply, "(t)", &idle);
    g_variant_unref(*reply);
    constexpr auto largest = static_cast<guint64>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(idle > largest ? largest : idle);
}

Result<std::int64_t> ScreenSaverIdleTimeSource::idle_milliseconds() {
    auto reply = call_session_method("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     "org.freedesktop.ScreenSaver", "GetSessionIdleTime", G_VARIANT_TYPE("(u)"));
    if (!reply) return Error{reply.error()};
    guint32 idle = 0;
    g_variant_get(*reply, "(u)", &idle);
    g_variant_unref(*reply);
    return static_cast<std::int64_t>(idle);
}

}  // namespace calmora::system
