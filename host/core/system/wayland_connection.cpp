/*
 * Tells a Wayland session from its environment and reads a display connection from the GLib main
 * loop without blocking it. The watch reports activity on the socket, read_wayland_events handles
 * it, and after a failed read wayland_lost_reason words the cause.
 */
#include "core/system/wayland_connection.hpp"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <wayland-client.h>

namespace calmora::system {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool wayland_session() {
    return !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland";
}

std::string wayland_display_name() {
    const std::string_view name = environment("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : std::string(name);
}

bool read_wayland_events(wl_display* display) {
    // A read can be prepared only while the queue is empty, so events already queued are handled
    // first.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) return false;
    wl_display_flush(display);
    // Timeout 0 makes poll return at once. A prepared read must be carried out or cancelled, or
    // other threads reading this display would wait for it.
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) return false;
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) return false;
    // What the handlers asked for (a bind, a window's handle) goes out now: the compositor's answer
    // is what wakes the next read.
    wl_display_flush(display);
    return true;
}

std::string wayland_lost_reason(wl_display* display) {
    // With no error recorded, EPIPE stands in, so the log still names a cause.
    const int error = wl_display_get_error(display);
    return std::string("the Wayland connection was lost: ") + std::strerror(error ? error : EPIPE);
}

guint watch_wayland_display(wl_display* display, GUnixFDSourceFunc on_readable, gpointer data) {
    return g_unix_fd_add(wl_display_get_fd(display), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                         on_readable, data);
}

}  // namespace calmora::system
