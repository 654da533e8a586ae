#include "ui/server/display_connection.hpp"

#include <gdk/gdkwayland.h>
#include <glib-unix.h>
#include <wayland-client.h>

namespace calmora::ui {

bool end_quietly_when_the_wayland_display_goes(GdkDisplay* display) {
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return false;
    // Ahead of the toolkit's own reading of the connection, which ends the process with 1.
    const int fd = wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
    g_unix_fd_add_full(
        G_PRIORITY_HIGH, fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer) -> gboolean {
            wl_display* again = wl_display_connect(nullptr);
            if (again) wl_display_disconnect(again);
            end_after_losing_the_display(again != nullptr);
        },
        nullptr, nullptr);
    return true;
}

}  // namespace calmora::ui
