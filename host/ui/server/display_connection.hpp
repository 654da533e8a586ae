#pragma once
// How the window server ends when its display goes away, chosen by the kind of display at run time,
// with a source per display server (display_connection_x11.cpp, display_connection_wayland.cpp).
//
// When the display goes (the X server or the compositor ends) there is nothing left to show and
// nothing to tell: the core loses the same display and ends too. So the window server ends quietly
// with 0, where the toolkit would print an error and end with 1. A connection that ends while the
// display is still there was cut on purpose (xkill, a compositor closing a client): that ends the
// server with 1, as a crash, and the core treats its windows as killed.

#include <gdk/gdk.h>

namespace calmora::ui {

void end_quietly_when_the_display_goes(GdkDisplay* display);

// The sources per display server; false when `display` is not theirs.
bool end_quietly_when_the_x11_display_goes(GdkDisplay* display);
bool end_quietly_when_the_wayland_display_goes(GdkDisplay* display);

// Ends the process as the comment above says; `display_still_there` is whether a new connection
// to the same display succeeds.
[[noreturn]] void end_after_losing_the_display(bool display_still_there);

}  // namespace calmora::ui
