#pragma once
// Work-arounds for window managers and GTK behaviour, each in one named place with the reason.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "protocol/message.hpp"

namespace calmora::ui::quirks {

// Puts a window that is to be made full screen on `monitor` before it is mapped, sized to it.
// gtk_window_fullscreen_on_monitor relies on _NET_WM_FULLSCREEN_MONITORS, which openbox lacks:
// the window then lands on the first monitor. A window mapped at the monitor's origin and then
// made full screen covers that monitor under every window manager, and its size covers the
// monitor even where no window manager runs.
void place_for_fullscreen(GtkWindow* window, const protocol::Monitor& monitor);

// Transparent windows need an RGBA visual before realization and must not paint the theme's
// background below the view; the view's own background must be clear too. Real transparency
// still needs a compositing manager.
void make_transparent(GtkWindow* window, WebKitWebView* view);

// Window managers may ignore the not-deletable hint and still offer a close button or Alt+F4,
// so a window that must not close also refuses the delete event itself (see PageWindow).

}  // namespace calmora::ui::quirks
