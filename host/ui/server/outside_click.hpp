#pragma once
// A click outside a panel, where the desktop does not tell the panel that it lost the focus: the
// placement that catches the click says so here, and the window's content, which knows what to
// tell its page, listens. Tied to the GtkWindow, so either side may go first.

#include <functional>

#include <gtk/gtk.h>

namespace calmora::ui::outside_click {

// Replaces the window's listener; it goes with the window.
void listen(GtkWindow* panel, std::function<void()> listener);
// Calls the window's listener, if it has one.
void tell(GtkWindow* panel);

}  // namespace calmora::ui::outside_click
