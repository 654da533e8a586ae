#pragma once
// The toplevel every window of the server starts from, and its place on the desktop, as the
// core's window options ask for them; what the window then holds (a web view or native
// widgets) is its own.

#include <functional>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "protocol/message.hpp"
#include "ui/server/break_window_guard.hpp"
#include "ui/server/window_placement.hpp"

namespace calmora::ui::window_frame {

// A toplevel with the options' title, size and frame, not yet placed nor shown.
GtkWidget* make_toplevel(const protocol::WindowOptions& options);

// Prepares the placement the options name (before the window is realized) and moves the window
// where they put it; a full-screen window covers `monitor`.
void place(GtkWindow* window, const protocol::WindowOptions& options, const std::optional<ConnectedMonitor>& monitor,
           WindowPlacement& placement);

// The guard of a window the options hold (a break window), or null; made after `place` and
// before the window's own signal handlers, so that its handlers run first. The window must reset
// it before it goes, so that its own end is no escape.
std::unique_ptr<BreakWindowGuard> guard_if_held(GtkWindow* window, const protocol::WindowOptions& options,
                                                WindowPlacement& placement, std::function<void()> escaped);

// GTK places windows in logical pixels; a scaled desktop has `scale` physical pixels to each.
int physical_to_logical(GtkWindow* window, int coordinate);

// Shows the realized window as the options ask: focused, shown without the focus, or not at all.
void show_as_asked(GtkWindow* window, const protocol::WindowOptions& options);

}  // namespace calmora::ui::window_frame
