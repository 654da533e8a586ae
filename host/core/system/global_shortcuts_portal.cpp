/*
 * Runs a chain of asynchronous D-Bus calls against the desktop portal, where the callback of one
 * step starts the next: connect, register, create a session, list, then bind if needed. A portal
 * method answers twice: its reply names a request path, and a Response signal on that path carries
 * the results, which on_signal hands to the handler in m_next. One request is awaited at a time,
 * since m_request_path and m_next hold a single value. Failures after registration end in give_up,
 * while a cancelled call returns without touching the object.
 */
#include "core/system/global_shortcuts_portal.hpp"

#include <algorithm>
#include <set>

#include <gio/gio.h>

#include "core/base/log.hpp"

namespace calmora::system {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
constexpr const char* registry_interface = "org.freedesktop.host.portal.Registry";
// Bounds the wait for a method's reply only; the person's answer comes later as a Response signal,
// which has no time limit here.
constexpr int portal_call_timeout_milliseconds = 30000;

// Only the destructor cancels m_cancellable, so this error tells a callback that its object is
// gone and its self pointer must not be used.
bool cancelled(GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// A text or an object path from a results dictionary; portals differ on which the session is.
std::string lookup_name(GVariant* results, const char* key) {
    GVariant* value = g_variant_lookup_value(results, key, nullptr);
    if (!value) return {};
    std::string text;
    // A value of another type leaves the text empty, which on_session treats the same as a missing
    // key.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
        text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
}

// The result is a floating reference, which the g_variant_new call it is passed to takes over
// through "@a{sv}"; the caller does not unref it.
GVariant* token_options(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return g_variant_builder_end(&options);
}

}  // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(std::string application_id)
    : m_application_id(std::move(application_id)), m_cancellable(g_cancellable_new()) {}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    // Pending calls still run their callbacks after this, but with the cancelled error, so they
    // leave before using the destroyed object.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    if (!m_connection) return;
    // The portal closes the session with the connection, when the process ends.
    if (m_signals) g_dbus_connection_signal_unsubscribe(m_connection, m_signals);
    g_object_unref(m_connection);
}

void PortalGlobalShortcuts::offer(std::vector<GlobalShortcut> shortcuts) {
    // The stage never goes back to idle, so a second offer is ignored even after a failure. An
    // empty list leaves the stage idle, and a later offer can still start.
    if (m_stage != Stage::idle || shortcuts.empty()) return;
    m_shortcuts = std::move(shortcuts);
    m_stage = Stage::connecting;
    g_bus_get(
        G_BUS_TYPE_SESSION, m_cancellable,
        [](GObject*, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GDBusConnection* connection = g_bus_get_finish(result, &error);
            if (cancelled(error)) return g_error_free(error);
            auto* shortcuts = static_cast<PortalGlobalShortcuts*>(self);
            if (!connection) {
                shortcuts->give_up(std::string("no session bus: ") + error->message);
                g_error_free(error);
                return;
            }
            // Hands over the reference from g_bus_get_finish; the destructor releases it.
            shortcuts->on_connected(connection);
        },
        this);
}

void PortalGlobalShortcuts::on_connected(GDBusConnection* connection) {
    m_connection = connection;
    // One subscription without interface, member or path filters covers both Response and
    // Activated, and on_signal sorts them. It is made before the first request so that no response
    // is missed.
    m_signals = g_dbus_connection_signal_subscribe(m_connection, portal_name, nullptr, nullptr, nullptr, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    // A program outside a sandbox tells the portal who it is, before anything else it asks; older
    // portals have no registry and find the id themselves (or do without).
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_dbus_connection_call(
        m_connection, portal_name, portal_path, registry_interface, "Register",
        g_variant_new("(sa{sv})", m_application_id.c_str(), &options), nullptr, G_DBUS_CALL_FLAGS_NONE,
        portal_call_timeout_milliseconds, m_cancellable,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) g_variant_unref(reply);
            const bool gone = cancelled(error);
            if (error) g_error_free(error);
            // An error or a timeout from Register still moves on to the session; only cancellation
            // stops here.
            if (!gone) static_cast<PortalGlobalShortcuts*>(self)->create_session();
        },
        this);
}

void PortalGlobalShortcuts::create_session() {
    m_stage = Stage::creating_session;
    // The counter gives each request its own token, calmora1, then calmora2, so a response to an
    // earlier request does not match the path now awaited.
    const std::string token = "calmora" + std::to_string(++m_token_counter);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("calmora_shortcuts"));
    request("CreateSession", g_variant_new("(a{sv})", &options), token, &PortalGlobalShortcuts::on_session);
}

void PortalGlobalShortcuts::request(const char* method, GVariant* parameters, const std::string& token,
                                    void (PortalGlobalShortcuts::*next)(GVariant*)) {
    // Where the portal puts the request: known ahead, so its response cannot come unawaited.
    std::string sender = g_dbus_connection_get_unique_name(m_connection);
    // The unique name :1.42 becomes 1_42, which with the token calmora1 gives the path
    // /org/freedesktop/portal/desktop/request/1_42/calmora1.
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    m_request_path = std::string(portal_path) + "/request/" + sender + "/" + token;
    m_next = next;
    g_dbus_connection_call(
        m_connection, portal_name, portal_path, shortcuts_interface, method, parameters, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, portal_call_timeout_milliseconds, m_cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (cancelled(error)) return g_error_free(error);
            auto* self = static_cast<PortalGlobalShortcuts*>(data);
            // Without a reply no response can be expected, so the chain ends here; a missing
            // portal or interface shows up this way.
            if (!reply) {
                self->give_up(error->message);
                g_error_free(error);
                return;
            }
            // An older portal chose a path of its own.
            const char* handle = nullptr;
            // The "&o" format borrows the text from the reply, so it is copied into m_request_path
            // before the reply is released.
            g_variant_get(reply, "(&o)", &handle);
            self->m_request_path = handle;
            g_variant_unref(reply);
        },
        this);
}

void PortalGlobalShortcuts::on_signal(GDBusConnection*, const char*, const char* path, const char* interface,
                                      const char* member, GVariant* parameters, void* data) {
    auto* self = static_cast<PortalGlobalShortcuts*>(data);
    const std::string name = member;
    // The type is checked before unpacking because g_variant_get needs a format that matches the
    // value.
    if (name == "Response" && std::string(interface) == request_interface && path == self->m_request_path &&
        self->m_next && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
        guint32 response = 0;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        // Both fields are cleared before the handler runs, since the handler may call request and
        // set them anew; clearing them afterwards would wipe the next step.
        const auto next = std::exchange(self->m_next, nullptr);
        self->m_request_path.clear();
        if (response == 0)
            (self->*next)(results);
        else
            self->give_up(response == 1 ? "the person declined" : "the desktop ended the request");
        g_variant_unref(results);
        return;
    }
    if (name == "Activated" && std::string(interface) == shortcuts_interface && !self->m_session.empty() &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
        const char* session = nullptr;
        const char* id = nullptr;
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        // Presses that name another session are dropped.
        if (self->m_session == session) self->activated.emit(std::string(id));
    }
}

void PortalGlobalShortcuts::on_session(GVariant* results) {
    m_session = lookup_name(results, "session_handle");
    // The path check comes first because the "o" format in the next request accepts only a valid
    // object path.
    if (m_session.empty() || !g_variant_is_object_path(m_session.c_str()))
        return give_up("the portal made no usable session");
    m_stage = Stage::listing;
    const std::string token = "calmora" + std::to_string(++m_token_counter);
    request("ListShortcuts", g_variant_new("(o@a{sv})", m_session.c_str(), token_options(token)), token,
            &PortalGlobalShortcuts::on_listed);
}

// Shortcuts the desktop already holds for Calmora are not asked for again: binding shows the
// desktop's dialog.
void PortalGlobalShortcuts::on_listed(GVariant* results) {
    std::set<std::string> held;
    // If the list is missing or of another type, held stays empty and the shortcuts are bound.
    if (GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
        GVariantIter iter;
        g_variant_iter_init(&iter, list);
        const char* id = nullptr;
        while (g_variant_iter_next(&iter, "(&sa{sv})", &id, nullptr)) held.insert(id);
        g_variant_unref(list);
    }
    // It is all or nothing: with a and b offered and only a held, the test fails and both go into
    // the binding request. The offered list is never empty here, as offer refuses an empty one.
    if (std::all_of(m_shortcuts.begin(), m_shortcuts.end(),
                    [&held](const GlobalShortcut& shortcut) { return held.count(shortcut.id) != 0; })) {
        m_stage = Stage::ready;
        log::info("global shortcuts: the desktop holds Calmora's shortcuts");
        return;
    }
    m_stage = Stage::binding;
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const GlobalShortcut& shortcut : m_shortcuts) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "description", g_variant_new_string(shortcut.description.c_str()));
        // Adding the entry consumes the inner builder, so each shortcut starts a fresh one.
        g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.id.c_str(), &options);
    }
    const std::string token = "calmora" + std::to_string(++m_token_counter);
    request("BindShortcuts",
            g_variant_new("(oa(sa{sv})s@a{sv})", m_session.c_str(), &shortcuts, "", token_options(token)), token,
            &PortalGlobalShortcuts::on_bound);
}

// The results are not read: a response of 0 is enough to become ready, whatever keys were
// assigned.
void PortalGlobalShortcuts::on_bound(GVariant*) {
    m_stage = Stage::ready;
    log::info("global shortcuts: bound through the desktop portal");
}

// Final for this object, as offer starts only from idle. Clearing m_next makes on_signal ignore a
// response that still arrives.
void PortalGlobalShortcuts::give_up(const std::string& why) {
    m_stage = Stage::unavailable;
    m_next = nullptr;
    log::info("no global shortcuts (" + why + ")");
}

}  // namespace calmora::system
