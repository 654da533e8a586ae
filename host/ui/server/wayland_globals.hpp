#pragma once
// What a Wayland compositor offers, asked without the toolkit's help (and without its warnings).

#include <gtk/gtk.h>

namespace calmora::ui {

// Whether the compositor of `display` announces a global of `interface`; false on other displays.
bool wayland_global_offered(GdkDisplay* display, const char* interface);

}  // namespace calmora::ui
