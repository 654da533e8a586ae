/*
 * Opens an address by one of two routes, fixed at construction, once openable_scheme has accepted
 * it. Both routes are asynchronous and are given the opener's one cancellable. On the
 * default-handler route a Request carries the caller's callback to on_launched, which reports the
 * outcome and deletes it.
 */
#include "core/system/link_opener_gio.hpp"

#include <memory>

#include <gio/gio.h>

#include "core/system/session_bus_call.hpp"

namespace calmora::system {
namespace {

// Belongs to one launch and holds its own reference to the cancellable, so it does not depend on
// the opener still existing.
struct Request {
    std::function<void(Status)> done;
    GCancellable* cancellable;

    ~Request() { g_object_unref(cancellable); }
};

// Takes ownership of the error, which is null after a success. A cancelled launch ends without
// calling done, whose captures may be gone along with the opener.
void finish(Request& request, GError* error) {
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    if (request.done) request.done(error ? Status(Error{error->message}) : ok_status());
    if (error) g_error_free(error);
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    GError* error = nullptr;
    g_app_info_launch_default_for_uri_finish(result, &error);
    finish(*request, error);
}

GioLinkOpener::Route route_for_this_process() {
    return g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) ? GioLinkOpener::Route::desktop_portal
                                                             : GioLinkOpener::Route::default_handler;
}

}  // namespace

GioLinkOpener::GioLinkOpener() : GioLinkOpener(route_for_this_process()) {}

GioLinkOpener::GioLinkOpener(Route route) : m_route(route), m_cancellable(g_cancellable_new()) {}

GioLinkOpener::~GioLinkOpener() {
    // The launches cancelled here finish later from the main loop; on_launched touches only its
    // Request, never the opener.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

void GioLinkOpener::open(const std::string& address, std::function<void(Status)> done) {
    if (auto scheme = openable_scheme(address); !scheme) {
        if (done) done(Error{scheme.error()});
        return;
    }
    if (m_route == Route::desktop_portal) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        // No parent window: the portal may show its own chooser over whatever has the focus.
        call_on_session_bus(
            {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
             "OpenURI", g_variant_new("(ssa{sv})", "", address.c_str(), &options), "(o)"},
            m_cancellable, std::move(done));
        return;
    }
    auto* request = new Request{std::move(done), G_CANCELLABLE(g_object_ref(m_cancellable))};
    g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, m_cancellable, on_launched, request);
}

}  // namespace calmora::system
