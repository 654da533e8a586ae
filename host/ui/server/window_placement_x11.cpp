#include "ui/server/window_placement.hpp"

namespace calmora::ui {
namespace {

class X11Placement final : public WindowPlacement {
public:
    void prepare(GtkWindow* window, Placement placement, const std::optional<ConnectedMonitor>& monitor) override {
        if (placement != Placement::fullscreen) return;
        // gtk_window_fullscreen_on_monitor relies on _NET_WM_FULLSCREEN_MONITORS, which openbox
        // lacks: the window then lands on the first monitor. A window mapped at the monitor's
        // origin and then made full screen covers that monitor under every window manager, and
        // its size covers the monitor even where no window manager runs.
        if (monitor) {
            gtk_window_move(window, monitor->monitor.x, monitor->monitor.y);
            gtk_window_set_default_size(window, monitor->monitor.width, monitor->monitor.height);
        }
        gtk_window_fullscreen(window);
    }

    void move(GtkWindow* window, Placement, int x, int y) override { gtk_window_move(window, x, y); }

    // An active grab sends every key to this window, whichever window has the focus, and keeps
    // the window manager's own key bindings (Alt+Tab, the window menu) from seeing them. A second
    // window of ours that grabs takes the grab over.
    bool hold_keyboard(GtkWindow* window) override {
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        if (!surface || !gdk_window_is_viewable(surface)) return false;
        gtk_window_present(window);
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
        return gdk_seat_grab(seat, surface, GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr, nullptr) ==
               GDK_GRAB_SUCCESS;
    }

    void release_keyboard(GtkWindow* window) override {
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        if (surface) gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    }
};

}  // namespace

std::unique_ptr<WindowPlacement> make_x11_placement() { return std::make_unique<X11Placement>(); }

}  // namespace calmora::ui
