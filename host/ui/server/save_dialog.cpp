/*
 * Asks the person for a save path without blocking for the answer. choose_save_path packs the
 * question into a heap-allocated Request, subscribes to the portal's answer and then calls the
 * portal; when there is no session bus or the call fails, the same Request goes to GTK's dialog
 * instead. The Request travels as the callbacks' user data, and whichever callback ends the
 * question hands it to answer(), which frees it and reports the result.
 */
#include "ui/server/save_dialog.hpp"

#include <memory>

#include <gio/gio.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";

// One pending question, owned by no smart pointer: it lives from choose_save_path until answer()
// deletes it. It holds its own references to the parent window and the bus, so both objects stay
// valid while the dialog is open.
struct Request {
    GtkWindow* parent = nullptr;
    std::string title;
    std::string suggested_name;
    std::function<void(std::optional<std::string>)> done;
    GDBusConnection* bus = nullptr;
    // Zero means that nothing is subscribed.
    guint response_subscription = 0;
    std::string request_path;

    ~Request() {
        // Unsubscribing needs the connection, so it comes before the reference to the bus is
        // dropped.
        if (bus && response_subscription) g_dbus_connection_signal_unsubscribe(bus, response_subscription);
        if (bus) g_object_unref(bus);
        if (parent) g_object_unref(parent);
    }
};

// Ends the question; `request` is dangling afterwards. The callback is moved out first and runs
// last, so it finds the subscription and references already released and may open another dialog
// itself.
void answer(Request* request, std::optional<std::string> path) {
    auto done = std::move(request->done);
    delete request;
    if (done) done(std::move(path));
}

// Exports and the like belong with the person's documents; without that folder (no user-dirs
// entry, or it is gone), the home folder.
std::string starting_folder() {
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
    return g_get_home_dir();
}

// --- GTK's dialog --------------------------------------------------------------------------

void on_gtk_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* request = static_cast<Request*>(data);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The name is null for a chosen place that has no local path, and the caller then gets
        // nothing, just as after a cancel.
        if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = chosen;
            g_free(chosen);
        }
    }
    // Destroying the dialog runs on_gtk_destroyed, which must find nothing left to answer.
    g_signal_handlers_disconnect_by_data(dialog, data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    answer(request, std::move(path));
}

// Reached when the dialog goes without a response, for example together with its parent window.
void on_gtk_destroyed(GtkWidget*, gpointer data) { answer(static_cast<Request*>(data), std::nullopt); }

void show_gtk_dialog(Request* request) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(request->title.c_str(), request->parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), starting_folder().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), request->suggested_name.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // Both handlers carry the same `request` pointer, which is what on_gtk_response disconnects
    // them by.
    g_signal_connect(dialog, "response", G_CALLBACK(on_gtk_response), request);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_gtk_destroyed), request);
    gtk_widget_show(dialog);
}

// --- The portal ----------------------------------------------------------------------------

std::string parent_handle(GtkWindow* parent) {
#ifdef GDK_WINDOWING_X11
    // A parent that is not realized yet has no GdkWindow and gives the empty handle.
    GdkWindow* window = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    if (window && GDK_IS_X11_WINDOW(window)) {
        // The portal expects the window's XID in hexadecimal without a prefix: 0x4200003 becomes
        // "x11:4200003".
        gchar* handle = g_strdup_printf("x11:%lx", gdk_x11_window_get_xid(window));
        std::string text = handle;
        g_free(handle);
        return text;
    }
#endif
    // Wayland parents need an exported handle; without one the dialog is merely not attached.
    (void)parent;
    return "";
}

void on_portal_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
    auto* request = static_cast<Request*>(data);
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    std::optional<std::string> path;
    const gchar** uris = nullptr;
    if (response == 0 && g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
        if (gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr)) {
            path = file;
            g_free(file);
        }
    }
    // "^a&s" allocates only the array; its strings belong to `results`, so they must not be freed
    // one by one, and `results` is released only after the URI has been read.
    g_free(uris);
    if (results) g_variant_unref(results);
    answer(request, std::move(path));
}

// Handles the reply to the SaveFile call itself, which carries only the request's object path; the
// chosen file follows in the signal.
void on_portal_called(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<Request*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (!reply) {
        log::debug(std::string("no file chooser portal (") + error->message + "): GTK's save dialog instead");
        g_error_free(error);
        g_dbus_connection_signal_unsubscribe(request->bus, request->response_subscription);
        // With the id cleared, ~Request does not unsubscribe a second time. The subscription ends
        // before GTK's dialog opens, so that only the dialog can answer the request.
        request->response_subscription = 0;
        show_gtk_dialog(request);
        return;
    }
    // The answer comes as the request's Response signal. Portals older than the handle token
    // name a request path of their own.
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    if (handle && request->request_path != handle) {
        g_dbus_connection_signal_unsubscribe(request->bus, request->response_subscription);
        request->request_path = handle;
        request->response_subscription = g_dbus_connection_signal_subscribe(
            request->bus, portal_name, "org.freedesktop.portal.Request", "Response", handle, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_portal_response, request, nullptr);
    }
    // `handle` points into the reply, so the reply is released only after the path has been copied
    // and subscribed to.
    g_variant_unref(reply);
}

}  // namespace

void choose_save_path(GtkWindow* parent, const std::string& title, const std::string& suggested_name,
                      std::function<void(std::optional<std::string>)> done) {
    auto* request = new Request;
    request->parent = parent ? GTK_WINDOW(g_object_ref(parent)) : nullptr;
    request->title = title;
    request->suggested_name = suggested_name;
    request->done = std::move(done);
    // This waits for the connection; null means that there is no session bus, and so no portal to
    // ask.
    request->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!request->bus) {
        show_gtk_dialog(request);
        return;
    }
    // The request's object path is known before the call, so the Response cannot come before
    // the subscription.
    static unsigned counter = 0;
    // The counter gives each question its own object path, so two open dialogs do not receive each
    // other's answers.
    const std::string token = "calmora" + std::to_string(++counter);
    std::string sender = g_dbus_connection_get_unique_name(request->bus);
    // The portal builds the path from the caller's unique name without the colon and with dots
    // turned into underscores: ":1.42" with the token "calmora1" gives
    // "/org/freedesktop/portal/desktop/request/1_42/calmora1".
    sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    const std::string request_path = std::string(portal_path) + "/request/" + sender + "/" + token;
    request->response_subscription = g_dbus_connection_signal_subscribe(
        request->bus, portal_name, "org.freedesktop.portal.Request", "Response", request_path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_portal_response, request, nullptr);
    request->request_path = request_path;

    // g_variant_new consumes the builder when the call's arguments are put together below, so it
    // is not cleared here.
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(suggested_name.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    // The portal takes the folder as a NUL-terminated byte string.
    g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(starting_folder().c_str()));
    const std::string handle = parent_handle(parent);
    // A portal that is not running is not started for this: the desktop starts its own.
    g_dbus_connection_call(request->bus, portal_name, portal_path, "org.freedesktop.portal.FileChooser", "SaveFile",
                           g_variant_new("(ssa{sv})", handle.c_str(), title.c_str(), &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, on_portal_called, request);
}

}  // namespace calmora::ui
