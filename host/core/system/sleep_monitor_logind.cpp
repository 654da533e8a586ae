/*
 * Turns logind's PrepareForSleep broadcasts into `sleeping`. A bus given to the constructor is
 * subscribed to at once; otherwise the system bus is fetched asynchronously and the subscription
 * starts in its callback. The callbacks carry a bare pointer to the monitor, so the destructor has
 * to end both the fetch and the subscription.
 */
#include "core/system/sleep_monitor_logind.hpp"

#include "core/base/log.hpp"

namespace calmora::system {

LogindSleepMonitor::LogindSleepMonitor(GDBusConnection* bus) : m_cancellable(g_cancellable_new()) {
    if (bus) {
        listen(bus);
        return;
    }
    g_bus_get(G_BUS_TYPE_SYSTEM, m_cancellable, &LogindSleepMonitor::on_bus, this);
}

LogindSleepMonitor::~LogindSleepMonitor() {
    // A pending connection attempt ends cancelled and no longer refers to this object.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    if (m_bus) {
        g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
        g_object_unref(m_bus);
    }
}

void LogindSleepMonitor::on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        // After a cancelled fetch the monitor may already be gone, so this path must not touch
        // `data`.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            log::debug(std::string("no system bus, so no word of sleep from logind: ") + error->message);
        g_error_free(error);
        return;
    }
    static_cast<LogindSleepMonitor*>(data)->listen(bus);
    // `listen` took a reference of its own; this releases the one the finish call returned.
    g_object_unref(bus);
}

void LogindSleepMonitor::listen(GDBusConnection* bus) {
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    m_subscription = g_dbus_connection_signal_subscribe(
        m_bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LogindSleepMonitor::on_signal, this, nullptr);
}

void LogindSleepMonitor::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer data) {
    // g_variant_get needs a matching type, so a signal with other arguments is ignored.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean start = FALSE;
    g_variant_get(parameters, "(b)", &start);
    static_cast<LogindSleepMonitor*>(data)->sleeping.emit(start != FALSE);
}

}  // namespace calmora::system
