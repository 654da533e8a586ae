#include "core/system/busy_watch_linux.hpp"
#include "core/system/wayland_connection.hpp"

namespace calmora::system {

std::unique_ptr<BusyWatch> make_fullscreen_watch() {
    // Not X11 as well in a Wayland session: Xwayland sees only X11 programs, and connecting to it
    // can start it (GNOME starts it on demand).
    if (wayland_session()) return make_wayland_fullscreen_watch();
    return make_x11_fullscreen_watch();
}

}  // namespace calmora::system
