#pragma once
// Where the desktop lets a window go, and how to ask for it. Each kind of desktop has its own
// source, chosen at run time by `make_window_placement`:
//   - X11: windows are moved where they go; full-screen windows are moved to their monitor first.
//   - Wayland with wlr-layer-shell (KDE Plasma, sway and the other wlroots desktops): break windows
//     and the tray panel are layer surfaces on their output, above everything else.
//   - other Wayland desktops (GNOME): a client cannot place its windows; full-screen windows name
//     their output and the compositor places the rest.

#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "ui/server/displays.hpp"

namespace calmora::ui {

using protocol::Placement;

class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    // Called before the window is realized. A full-screen window covers `monitor`, or the
    // monitor the desktop chooses when there is none.
    virtual void prepare(GtkWindow* window, Placement placement, const std::optional<ConnectedMonitor>& monitor) = 0;
    // Puts the window's top-left corner at (x, y) in the desktop's logical coordinates, where
    // the desktop allows it.
    virtual void move(GtkWindow* window, Placement placement, int x, int y) = 0;

    // Takes the keyboard into a shown break window (again), as far as the desktop allows it;
    // false when it could not be taken now and should be tried again in a moment.
    virtual bool hold_keyboard(GtkWindow* window) = 0;
    // Gives back what `hold_keyboard` took.
    virtual void release_keyboard(GtkWindow* window) { (void)window; }
};

// The placement for the desktop `displays` belongs to.
std::unique_ptr<WindowPlacement> make_window_placement(const Displays& displays);

std::unique_ptr<WindowPlacement> make_x11_placement();
std::unique_ptr<WindowPlacement> make_layer_shell_placement(const Displays& displays);
std::unique_ptr<WindowPlacement> make_wayland_placement();

}  // namespace calmora::ui
