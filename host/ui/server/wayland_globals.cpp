/*
 * Lists the compositor's globals on a private queue and reports whether one interface is among
 * them. The registry calls on_global for each global, which marks the Search on the caller's
 * stack; one round trip is enough, as the compositor announces its globals before it answers the
 * sync.
 */
#include "ui/server/wayland_globals.hpp"

#include <cstring>

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

namespace calmora::ui {
namespace {

struct Search {
    const char* interface;
    bool found = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* search = static_cast<Search*>(data);
    if (std::strcmp(interface, search->interface) == 0) search->found = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener listener = {on_global, on_global_remove};

}  // namespace

bool wayland_global_offered(GdkDisplay* display, const char* interface) {
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
    wl_display* connection = gdk_wayland_display_get_wl_display(display);
    // A queue of our own, so that the toolkit's events wait for the toolkit.
    wl_event_queue* queue = wl_display_create_queue(connection);
    // The wrapper carries our queue to the registry made from it, while the connection itself
    // keeps the toolkit's queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(connection));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    Search search{interface};
    wl_registry_add_listener(registry, &listener, &search);
    wl_display_roundtrip_queue(connection, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // The queue goes last, after the proxies attached to it.
    wl_event_queue_destroy(queue);
    return search.found;
}

}  // namespace calmora::ui
