/*
 * Turns notification requests into Notify calls on the session bus. A plain notice goes to
 * call_on_session_bus and keeps nothing here. One with an action runs its own chain,
 * notify_with_action to on_bus to on_posted, because the id in the server's reply is needed to
 * match a later signal to its callback. A heap-allocated Pending travels down that chain and ends
 * in finish_pending, whichever step fails or succeeds. The steps share m_actions, filled by
 * on_posted and emptied by on_signal, and the cancellable that the destructor cancels.
 */
#include "core/system/notifier_dbus.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include <gio/gio.h>

#include "core/system/session_bus_call.hpp"

namespace calmora::system {
namespace {

// The error_code overload keeps a failed lookup from throwing: an unreadable path counts as no
// icon.
std::string usable_icon(const std::string& path) {
    if (path.empty()) return {};
    const std::filesystem::path icon(path);
    std::error_code error;
    if (!icon.is_absolute() || !std::filesystem::is_regular_file(icon, error)) return {};
    return path;
}

constexpr const char* notifications_name = "org.freedesktop.Notifications";
constexpr const char* notifications_path = "/org/freedesktop/Notifications";
// Sent with the button and compared again in on_signal, so both must use this one constant.
constexpr const char* action_key = "action";
constexpr std::size_t max_open_actions = 32;

}  // namespace

DbusNotifier::DbusNotifier(const std::string& icon_path)
    : m_icon(usable_icon(icon_path)), m_cancellable(g_cancellable_new()) {}

DbusNotifier::~DbusNotifier() {
    // Calls under way now end with G_IO_ERROR_CANCELLED, and finish_pending frees their Pending
    // without running `done`.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    // The subscriptions carry a raw `this`, so they must end before the object does. Both ids are
    // valid whenever m_bus is set, since listen sets all three together.
    if (m_bus) {
        g_dbus_connection_signal_unsubscribe(m_bus, m_action_subscription);
        g_dbus_connection_signal_unsubscribe(m_bus, m_closed_subscription);
        g_object_unref(m_bus);
    }
}

// Returns a floating reference, which the caller must sink or pass to something that does.
GVariant* DbusNotifier::notify_parameters(const std::string& title, const std::string& body,
                                          const std::string& action_label) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Keys and labels alternate in this array, so one button is two entries; an empty label means
    // no button.
    if (!action_label.empty()) {
        g_variant_builder_add(&actions, "s", action_key);
        g_variant_builder_add(&actions, "s", action_label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Servers read the body as markup (the summary as plain text): a break named "<b>Walk</b>"
    // must show just so, not in bold.
    gchar* text = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    // The strings are copied and both builders consumed here, so `text` can be freed at once and
    // the builders need no clearing. The 0 replaces no earlier notice.
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", "Calmora", 0u, m_icon.c_str(), title.c_str(), text, &actions, &hints, -1);
    g_free(text);
    return parameters;
}

void DbusNotifier::notify(const std::string& title, const std::string& body, std::function<void(Status)> done) {
    call_on_session_bus({notifications_name, notifications_path, notifications_name, "Notify",
                         notify_parameters(title, body, {}), "(u)"},
                        m_cancellable, std::move(done));
}

// What a notification with an action carries from the call to the server's answer.
struct DbusNotifier::Pending {
    // Not owned, and dangling once the destructor has run: a cancelled step must not touch it.
    DbusNotifier* notifier;
    // Owned until on_bus has made the call, then null, so that finish_pending does not drop it
    // twice.
    GVariant* parameters;
    std::function<void()> invoked;
    std::function<void(Status)> done;
};

// Takes over both pointers. A null error means success, and the message is copied into the Status
// before the error is freed.
void DbusNotifier::finish_pending(Pending* pending, GError* error) {
    std::unique_ptr<Pending> owned(pending);
    if (owned->parameters) g_variant_unref(owned->parameters);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (owned->done && !cancelled) owned->done(error ? Status(Error{error->message}) : ok_status());
    if (error) g_error_free(error);
}

void DbusNotifier::notify_with_action(const std::string& title, const std::string& body, Action action,
                                      std::function<void(Status)> done) {
    // Sinking makes the reference ours, to hold until the bus answers.
    auto* pending = new Pending{this, g_variant_ref_sink(notify_parameters(title, body, action.label)),
                                std::move(action.invoked), std::move(done)};
    g_bus_get(G_BUS_TYPE_SESSION, m_cancellable, &DbusNotifier::on_bus, pending);
}

void DbusNotifier::on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        finish_pending(pending, error);
        return;
    }
    // Subscribing before the call goes out means a quick ActionInvoked cannot slip past. Later
    // notices find m_bus set and do not subscribe again.
    if (!pending->notifier->m_bus) pending->notifier->listen(bus);
    g_dbus_connection_call(bus, notifications_name, notifications_path, notifications_name, "Notify",
                           pending->parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           pending->notifier->m_cancellable, &DbusNotifier::on_posted, pending);
    // The call sinks only a floating reference: ours, taken when the notice was asked for, stays ours
    // to drop. The call holds its own while the message is built.
    g_variant_unref(pending->parameters);
    pending->parameters = nullptr;
    g_object_unref(bus);
}

void DbusNotifier::on_posted(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A cancelled call yields no reply, so the notifier is reached only while it still exists.
    if (reply) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        // The map is ordered by id, so begin() is the lowest id: with 32 held, that one loses its
        // callback before the new one is stored.
        auto& actions = pending->notifier->m_actions;
        // A server that never says its notifications closed cannot make the list grow for ever.
        if (actions.size() >= max_open_actions) actions.erase(actions.begin());
        actions[id] = std::move(pending->invoked);
    }
    finish_pending(pending, error);
}

void DbusNotifier::listen(GDBusConnection* bus) {
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    // GDBus matches the well-known name against its current owner, so no other peer can invoke.
    m_action_subscription = g_dbus_connection_signal_subscribe(
        m_bus, notifications_name, notifications_name, "ActionInvoked", notifications_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &DbusNotifier::on_signal, this, nullptr);
    m_closed_subscription = g_dbus_connection_signal_subscribe(
        m_bus, notifications_name, notifications_name, "NotificationClosed", notifications_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &DbusNotifier::on_signal, this, nullptr);
}

void DbusNotifier::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                             GVariant* parameters, gpointer data) {
    auto* notifier = static_cast<DbusNotifier*>(data);
    guint32 id = 0;
    // The type check comes first because g_variant_get needs a tuple of exactly the shape it is
    // told.
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* key = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &key);
        auto it = notifier->m_actions.find(id);
        if (it == notifier->m_actions.end() || g_strcmp0(key, action_key) != 0) return;
        // Once: the notice has done its work.
        auto invoked = std::move(it->second);
        notifier->m_actions.erase(it);
        // The entry is already gone and nothing below uses the notifier, so the callback may post
        // another notice.
        if (invoked) invoked();
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        // Closing drops the callback without running it; an id that is not held is ignored.
        notifier->m_actions.erase(id);
    }
}

}  // namespace calmora::system
