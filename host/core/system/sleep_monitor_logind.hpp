#pragma once
// systemd-logind's PrepareForSleep signal (org.freedesktop.login1.Manager) on the system bus.
// Where there is no system bus or no logind, nothing is ever reported.

#include <gio/gio.h>

#include "core/system/sleep_monitor.hpp"

namespace calmora::system {

class LogindSleepMonitor final : public SleepMonitor {
public:
    // `bus`: the connection to listen on; none means the system bus, reached in the background.
    explicit LogindSleepMonitor(GDBusConnection* bus = nullptr);
    ~LogindSleepMonitor() override;
    LogindSleepMonitor(const LogindSleepMonitor&) = delete;
    LogindSleepMonitor& operator=(const LogindSleepMonitor&) = delete;

private:
    void listen(GDBusConnection* bus);
    static void on_bus(GObject* source, GAsyncResult* result, gpointer data);
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data);

    GCancellable* m_cancellable;
    GDBusConnection* m_bus = nullptr;
    guint m_subscription = 0;
};

}  // namespace calmora::system
