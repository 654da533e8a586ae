#include "ui/server/window_placement.hpp"

namespace calmora::ui {
namespace {

int monitor_number(GdkMonitor* monitor) {
    GdkDisplay* display = gdk_monitor_get_display(monitor);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    return -1;
}

// GNOME's compositor lets a client choose neither where a window goes nor that it stays above
// others; it keeps a full-screen window above the rest on its output, and puts a new window on
// the monitor that holds the pointer, which after a click on the tray icon is the icon's own.
class WaylandPlacement final : public WindowPlacement {
public:
    void prepare(GtkWindow* window, Placement placement, const std::optional<ConnectedMonitor>& monitor) override {
        if (placement != Placement::fullscreen) return;
        // Without an output named, the compositor puts every full-screen window on one output.
        const int number = monitor && monitor->gdk_monitor ? monitor_number(monitor->gdk_monitor) : -1;
        if (number < 0) {
            gtk_window_fullscreen(window);
            return;
        }
        gtk_window_set_default_size(window, monitor->monitor.width, monitor->monitor.height);
        gtk_window_fullscreen_on_monitor(window, gtk_window_get_screen(window), number);
    }

    void move(GtkWindow* window, Placement, int x, int y) override { gtk_window_move(window, x, y); }

    // No grab and no layer above the others: the window can only ask to be raised and focused
    // again, which GNOME grants to a window presenting itself.
    bool hold_keyboard(GtkWindow* window) override {
        gtk_window_present_with_time(window, gtk_get_current_event_time());
        return true;
    }
};

}  // namespace

std::unique_ptr<WindowPlacement> make_wayland_placement() { return std::make_unique<WaylandPlacement>(); }

}  // namespace calmora::ui
