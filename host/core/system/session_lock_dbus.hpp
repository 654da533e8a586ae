#pragma once
// The screen lock as the desktop reports it over D-Bus: the login session's Lock and Unlock
// signals and its LockedHint (systemd-logind on the system bus), and the screensavers'
// ActiveChanged (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver on the session bus). The
// screen counts as locked while any of them says so. Only the owners of those names are heard,
// and only this process's own login session. Where a bus or a service is missing, it says nothing.

#include <string>

#include <gio/gio.h>

#include "core/system/session_lock.hpp"

namespace calmora::system {

class DbusSessionLockMonitor final : public SessionLockMonitor {
public:
    // The buses to listen on; none means the system and the session bus, reached in the background.
    explicit DbusSessionLockMonitor(GDBusConnection* system_bus = nullptr, GDBusConnection* session_bus = nullptr);
    ~DbusSessionLockMonitor() override;
    DbusSessionLockMonitor(const DbusSessionLockMonitor&) = delete;
    DbusSessionLockMonitor& operator=(const DbusSessionLockMonitor&) = delete;

private:
    enum Source { logind, freedesktop_saver, gnome_saver, source_count };

    void listen_to_savers(GDBusConnection* bus);
    void find_login_session(GDBusConnection* bus);
    void listen_to_login_session(const std::string& path);
    void set(Source source, bool locked);
    static void on_system_bus(GObject*, GAsyncResult* result, gpointer data);
    static void on_session_bus(GObject*, GAsyncResult* result, gpointer data);
    static void on_session_found(GObject* source, GAsyncResult* result, gpointer data);
    static void on_saver_signal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar*,
                                GVariant* parameters, gpointer data);
    static void on_session_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                  GVariant* parameters, gpointer data);

    GCancellable* m_cancellable;
    GDBusConnection* m_system_bus = nullptr;
    GDBusConnection* m_session_bus = nullptr;
    guint m_saver_subscriptions[2] = {0, 0};
    guint m_session_subscriptions[2] = {0, 0};
    bool m_tried_session_id = false;
    bool m_states[source_count] = {false, false, false};
    bool m_locked = false;
};

}  // namespace calmora::system
