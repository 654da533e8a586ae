/*
 * Looks up connector names over the toolkit's Wayland connection, with a private queue for its own
 * events. The constructor lists the globals in one round trip, during which manager_announced
 * binds the xdg-output manager; create() hands out an object only if that worked. name_of then
 * asks the manager about an output, waits one more round trip and remembers the answer by the
 * output's pointer until forget() drops it.
 */
#include "ui/server/wayland_output_names.hpp"

#include <algorithm>
#include <cstring>

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace calmora::ui {
namespace {

// Version 2 brings the name.
constexpr unsigned wanted_manager_version = 3;
constexpr unsigned name_version = 2;
// Connector names are short; anything longer is cut, not trusted.
constexpr std::size_t max_name_length = 64;

void on_global(void* self, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0)
        static_cast<WaylandOutputNames*>(self)->manager_announced(registry, name, version);
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

void ignore_position(void*, zxdg_output_v1*, int32_t, int32_t) {}
void ignore_size(void*, zxdg_output_v1*, int32_t, int32_t) {}
void ignore_done(void*, zxdg_output_v1*) {}
void ignore_description(void*, zxdg_output_v1*, const char*) {}
void on_name(void* data, zxdg_output_v1*, const char* name) {
    static_cast<std::string*>(data)->assign(name, strnlen(name, max_name_length));
}

// libwayland calls these slots by position, in the protocol's event order, and aborts on an empty
// one, so the unused events need functions too.
const zxdg_output_v1_listener output_listener = {ignore_position, ignore_size, ignore_done, on_name,
                                                 ignore_description};

}  // namespace

std::unique_ptr<WaylandOutputNames> WaylandOutputNames::create(GdkDisplay* display) {
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    std::unique_ptr<WaylandOutputNames> names(new WaylandOutputNames(gdk_wayland_display_get_wl_display(display)));
    // name_of uses m_manager without a check and relies on this refusal.
    if (!names->m_manager) return nullptr;
    return names;
}

WaylandOutputNames::WaylandOutputNames(wl_display* display) : m_display(display) {
    m_queue = wl_display_create_queue(m_display);
    m_display_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    // Objects inherit the queue of the object that made them: the registry, the manager and each
    // xdg-output all end up on ours through this wrapper.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_display_wrapper), m_queue);
    m_registry = wl_display_get_registry(m_display_wrapper);
    wl_registry_add_listener(m_registry, &registry_listener, this);
    wl_display_roundtrip_queue(m_display, m_queue);
}

WaylandOutputNames::~WaylandOutputNames() {
    if (m_manager) zxdg_output_manager_v1_destroy(m_manager);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_display_wrapper) wl_proxy_wrapper_destroy(m_display_wrapper);
    // Proxies must be gone before the queue they are attached to.
    if (m_queue) wl_event_queue_destroy(m_queue);
}

void WaylandOutputNames::manager_announced(wl_registry* registry, unsigned name, unsigned version) {
    // The first usable manager is kept. Version 1 is refused, 2 is bound as 2, and 4 is bound as
    // 3, because a client must not bind a higher version than the compositor offers.
    if (m_manager || version < name_version) return;
    m_manager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, wanted_manager_version)));
}

std::string WaylandOutputNames::name_of(GdkMonitor* monitor) {
    if (!GDK_IS_WAYLAND_MONITOR(monitor)) return "";
    wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
    if (!output) return "";
    if (auto known = m_names.find(output); known != m_names.end()) return known->second;
    // The name comes right after the object is made; one round trip on our own queue reads it.
    std::string name;
    zxdg_output_v1* xdg_output = zxdg_output_manager_v1_get_xdg_output(m_manager, output);
    zxdg_output_v1_add_listener(xdg_output, &output_listener, &name);
    wl_display_roundtrip_queue(m_display, m_queue);
    // The listener writes into the local `name`, so the object must not outlive this call.
    zxdg_output_v1_destroy(xdg_output);
    // An empty answer is not remembered, so the next call asks the compositor again.
    if (!name.empty()) m_names[output] = name;
    return name;
}

void WaylandOutputNames::forget(GdkMonitor* monitor) {
    if (GDK_IS_WAYLAND_MONITOR(monitor)) m_names.erase(gdk_wayland_monitor_get_wl_output(monitor));
}

}  // namespace calmora::ui
