#include "ui/server/display_connection.hpp"

// Xlib defines macros such as Status and None; it comes after every header of ours.
#include <gdk/gdkx.h>

namespace calmora::ui {

bool end_quietly_when_the_x11_display_goes(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) return false;
    XSetIOErrorHandler([](Display* lost) -> int {
        Display* again = XOpenDisplay(DisplayString(lost));
        if (again) XCloseDisplay(again);
        end_after_losing_the_display(again != nullptr);
    });
    return true;
}

}  // namespace calmora::ui
