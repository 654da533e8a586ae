#include "core/system/notifier_dbus.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include <gio/gio.h>

namespace calmora::system {
namespace {

// Everything a call needs travels with it, so nothing refers to the notifier once it is gone.
struct Request {
    std::string icon;
    std::string title;
    std::string body;
    std::function<void(Status)> done;
    GCancellable* cancellable;

    ~Request() { g_object_unref(cancellable); }
};

void finish(Request& request, GError* error) {
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (request.done && !cancelled) {
        if (error)
            request.done(Error{error->message});
        else
            request.done(ok_status());
    }
    if (error) g_error_free(error);
}

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) g_variant_unref(reply);
    finish(*request, error);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (!connection) {
        finish(*request, error);
        return;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Calmora", 0u, request->icon.c_str(),
                                         request->title.c_str(), request->body.c_str(), &actions, &hints, -1);
    GCancellable* cancellable = request->cancellable;
    g_dbus_connection_call(connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable, on_notified, request.release());
    g_object_unref(connection);
}

std::string usable_icon(const std::string& path) {
    if (path.empty()) return {};
    const std::filesystem::path icon(path);
    std::error_code error;
    if (!icon.is_absolute() || !std::filesystem::is_regular_file(icon, error)) return {};
    return path;
}

}  // namespace

DbusNotifier::DbusNotifier(const std::string& icon_path)
    : m_icon(usable_icon(icon_path)), m_cancellable(g_cancellable_new()) {}

DbusNotifier::~DbusNotifier() {
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

void DbusNotifier::notify(const std::string& title, const std::string& body, std::function<void(Status)> done) {
    auto* request = new Request{m_icon, title, body, std::move(done), G_CANCELLABLE(g_object_ref(m_cancellable))};
    g_bus_get(G_BUS_TYPE_SESSION, m_cancellable, on_bus, request);
}

}  // namespace calmora::system
