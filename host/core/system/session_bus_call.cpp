/*
 * Makes one session bus call and reduces its outcome to a Status. A heap-allocated Request passes
 * from call_on_session_bus to on_bus to on_answer, and each callback takes it back into a
 * unique_ptr, so an early return frees it.
 */
#include "core/system/session_bus_call.hpp"

#include <memory>

#include <gio/gio.h>

namespace calmora::system {
namespace {

// Everything the call needs travels with it, so nothing refers to its caller once that is gone.
struct Request {
    SessionBusCall call;
    std::function<void(Status)> done;
    GCancellable* cancellable;

    ~Request() {
        if (call.parameters) g_variant_unref(call.parameters);
        g_object_unref(cancellable);
    }
};

// Reports nothing when cancelled, as the caller may be gone by then. The Request stays with the
// calling function.
void finish(Request& request, GError* error) {
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (request.done && !cancelled) request.done(error ? Status(Error{error->message}) : ok_status());
    if (error) g_error_free(error);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
        g_variant_unref(reply);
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
    // These refer to the Request itself and not to the unique_ptr, so they hold good even if
    // release() is evaluated before the other arguments below.
    const SessionBusCall& call = request->call;
    GCancellable* cancellable = request->cancellable;
    const GVariantType* reply_type = call.reply_type.empty() ? nullptr : G_VARIANT_TYPE(call.reply_type.c_str());
    g_dbus_connection_call(connection, call.destination.c_str(), call.object_path.c_str(), call.interface.c_str(),
                           call.method.c_str(), call.parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
                           on_answer, request.release());
    g_object_unref(connection);
}

}  // namespace

void call_on_session_bus(SessionBusCall call, GCancellable* cancellable, std::function<void(Status)> done) {
    // Sinking gives the Request a reference of its own for ~Request to drop; the later call then
    // adds its own instead of consuming this one.
    if (call.parameters) g_variant_ref_sink(call.parameters);
    auto* request = new Request{std::move(call), std::move(done), G_CANCELLABLE(g_object_ref(cancellable))};
    g_bus_get(G_BUS_TYPE_SESSION, cancellable, on_bus, request);
}

}  // namespace calmora::system
