#pragma once
// Work-arounds for window managers and GTK behaviour, each in one named place with the reason.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace calmora::ui::quirks {

// Transparent windows need an RGBA visual before realization and must not paint the theme's
// background below the view; the view's own background must be clear too. Real transparency
// still needs a compositing manager.
void make_transparent(GtkWindow* window, WebKitWebView* view);

// Window managers may ignore the not-deletable hint and still offer a close button or Alt+F4,
// so a window that must not close also refuses the delete event itself (see PageWindow).

}  // namespace calmora::ui::quirks
