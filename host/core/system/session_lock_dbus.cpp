/*
 * Merges logind's word on the login session with two screensaver services into one `locked`
 * signal. The two buses are reached independently, and one that is missing just leaves its sources
 * silent. Savers are subscribed to as soon as the session bus is there, while logind must first
 * name the session's object path, through find_login_session and on_session_found. The signal
 * handlers all report through set, which decides whether the combined state has changed.
 */
#include "core/system/session_lock_dbus.hpp"

#include <cstdlib>

#include "core/base/log.hpp"

namespace calmora::system {
namespace {

constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* session_interface = "org.freedesktop.login1.Session";
// The order counts: on_saver_signal takes the first name as freedesktop_saver and the other as
// gnome_saver.
constexpr const char* saver_names[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};

bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

DbusSessionLockMonitor::DbusSessionLockMonitor(GDBusConnection* system_bus, GDBusConnection* session_bus)
    : m_cancellable(g_cancellable_new()) {
    // A connection passed in is used at once, within the constructor; a null one is fetched
    // asynchronously.
    if (system_bus)
        find_login_session(system_bus);
    else
        g_bus_get(G_BUS_TYPE_SYSTEM, m_cancellable, &DbusSessionLockMonitor::on_system_bus, this);
    if (session_bus)
        listen_to_savers(session_bus);
    else
        g_bus_get(G_BUS_TYPE_SESSION, m_cancellable, &DbusSessionLockMonitor::on_session_bus, this);
}

DbusSessionLockMonitor::~DbusSessionLockMonitor() {
    // Pending answers end cancelled and no longer refer to this object.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    // An id of 0 stands for a subscription that was not made, as when no login session was found.
    if (m_system_bus) {
        for (guint id : m_session_subscriptions)
            if (id) g_dbus_connection_signal_unsubscribe(m_system_bus, id);
        g_object_unref(m_system_bus);
    }
    if (m_session_bus) {
        for (guint id : m_saver_subscriptions)
            if (id) g_dbus_connection_signal_unsubscribe(m_session_bus, id);
        g_object_unref(m_session_bus);
    }
}

void DbusSessionLockMonitor::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    // After a cancellation `data` may point to a destroyed monitor, so it is used only once a bus
    // has come back.
    if (!bus) {
        if (!cancelled(error))
            log::debug(std::string("no system bus, so no word of the session lock: ") + error->message);
        g_error_free(error);
        return;
    }
    static_cast<DbusSessionLockMonitor*>(data)->find_login_session(bus);
    g_object_unref(bus);
}

void DbusSessionLockMonitor::on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        if (!cancelled(error))
            log::debug(std::string("no session bus, so no word of the screensaver: ") + error->message);
        g_error_free(error);
        return;
    }
    static_cast<DbusSessionLockMonitor*>(data)->listen_to_savers(bus);
    g_object_unref(bus);
}

void DbusSessionLockMonitor::listen_to_savers(GDBusConnection* bus) {
    // Takes a reference of its own, because on_session_bus drops the one it was given.
    m_session_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    for (int i = 0; i < 2; ++i)
        m_saver_subscriptions[i] = g_dbus_connection_signal_subscribe(
            m_session_bus, saver_names[i], saver_names[i], "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &DbusSessionLockMonitor::on_saver_signal, this, nullptr);
}

// The login session of this process: logind's "auto" session, else the one named by
// XDG_SESSION_ID (a process started outside the session's process tree).
void DbusSessionLockMonitor::find_login_session(GDBusConnection* bus) {
    // The second try passes m_system_bus itself, and the check keeps it from taking another
    // reference.
    if (!m_system_bus) m_system_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    const char* id = "auto";
    // On the second try an unset or empty variable ends the search, and logind stays unheard while
    // the savers still work.
    if (m_tried_session_id) {
        id = std::getenv("XDG_SESSION_ID");
        if (!id || !*id) return;
    }
    g_dbus_connection_call(m_system_bus, logind_name, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "GetSession", g_variant_new("(s)", id), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           m_cancellable, &DbusSessionLockMonitor::on_session_found, this);
}

void DbusSessionLockMonitor::on_session_found(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // Read before the error is freed. When it is true the monitor may be gone, so the return
        // comes before `data` is used.
        const bool was_cancelled = cancelled(error);
        g_error_free(error);
        if (was_cancelled) return;
        auto* self = static_cast<DbusSessionLockMonitor*>(data);
        // Allows a single retry: without the flag, two failing lookups would call each other for
        // ever.
        if (self->m_tried_session_id) return;
        self->m_tried_session_id = true;
        self->find_login_session(self->m_system_bus);
        return;
    }
    const gchar* path = nullptr;
    // The path is borrowed from the reply, which must therefore outlive the subscribing below.
    g_variant_get(reply, "(&o)", &path);
    static_cast<DbusSessionLockMonitor*>(data)->listen_to_login_session(path);
    g_variant_unref(reply);
}

// Two subscriptions feed one handler. The first names no signal and so hears Lock and Unlock
// alike; the second filters on the first argument, so that only property changes of the Session
// interface arrive.
void DbusSessionLockMonitor::listen_to_login_session(const std::string& path) {
    m_session_subscriptions[0] = g_dbus_connection_signal_subscribe(
        m_system_bus, logind_name, session_interface, nullptr, path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &DbusSessionLockMonitor::on_session_signal, this, nullptr);
    m_session_subscriptions[1] = g_dbus_connection_signal_subscribe(
        m_system_bus, logind_name, "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(),
        session_interface, G_DBUS_SIGNAL_FLAGS_NONE, &DbusSessionLockMonitor::on_session_signal, this, nullptr);
}

void DbusSessionLockMonitor::on_saver_signal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                             const gchar*, GVariant* parameters, gpointer data) {
    // A signal with any other arguments is ignored and leaves the saver's last state standing.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    const Source source = g_strcmp0(interface, saver_names[0]) == 0 ? freedesktop_saver : gnome_saver;
    static_cast<DbusSessionLockMonitor*>(data)->set(source, active != FALSE);
}

void DbusSessionLockMonitor::on_session_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<DbusSessionLockMonitor*>(data);
    if (g_strcmp0(signal, "Lock") == 0) {
        self->set(logind, true);
    } else if (g_strcmp0(signal, "Unlock") == 0) {
        self->set(logind, false);
    } else if (g_strcmp0(signal, "PropertiesChanged") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
        // Child 1 is the dictionary of changed values. Without a boolean LockedHint in it the
        // lookup fails and the state stays as it was.
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        gboolean hint = FALSE;
        if (g_variant_lookup(changed, "LockedHint", "b", &hint)) self->set(logind, hint != FALSE);
        g_variant_unref(changed);
    }
}

// Each source keeps its own state, and the screen counts as locked while at least one says so.
// From all false, logind true emits true; freedesktop_saver true then changes nothing; logind
// false still leaves one true, so nothing is emitted; freedesktop_saver false finally emits false.
// Lock and LockedHint share the logind slot, so hearing both emits once.
void DbusSessionLockMonitor::set(Source source, bool locked) {
    m_states[source] = locked;
    bool any = false;
    for (bool state : m_states) any = any || state;
    if (any == m_locked) return;
    // Stored before the emit, so a listener that leads back into set is compared with the new
    // state.
    m_locked = any;
    // The parameter hides the signal of the same name, hence `this->`.
    this->locked.emit(any);
}

}  // namespace calmora::system
