#include "ui/server/window_placement.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

namespace calmora::ui {
namespace {

constexpr GtkLayerShellEdge all_edges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                           GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM};

// Layer surfaces sit above every ordinary window, full-screen ones included, and are placed on
// an output by the client, which a Wayland toplevel cannot be.
class LayerShellPlacement final : public WindowPlacement {
public:
    explicit LayerShellPlacement(const Displays& displays) : m_displays(displays) {}

    void prepare(GtkWindow* window, Placement placement, const std::optional<ConnectedMonitor>& monitor) override {
        if (placement == Placement::ordinary) return;
        gtk_layer_init_for_window(window);
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
        // Measured from the output's edges, not from the panels' reserved zones.
        gtk_layer_set_exclusive_zone(window, -1);
        if (placement == Placement::fullscreen) {
            gtk_layer_set_namespace(window, "calmora-break");
            for (GtkLayerShellEdge edge : all_edges) gtk_layer_set_anchor(window, edge, TRUE);
            // A break takes the keyboard from every other window while it lasts.
            gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
            // No monitor: the compositor chooses the output.
            gtk_layer_set_monitor(window, monitor ? monitor->gdk_monitor : nullptr);
            return;
        }
        gtk_layer_set_namespace(window, "calmora-tray");
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        // The focus comes with a click into the panel, and a click elsewhere takes it away,
        // which hides the panel.
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
    }

    void move(GtkWindow* window, Placement placement, int x, int y) override {
        if (!gtk_layer_is_layer_window(window) || placement != Placement::panel) {
            gtk_window_move(window, x, y);
            return;
        }
        // The output that holds the panel's middle, which is where the click was even when the
        // panel reaches past that output's left edge; margins count from its top-left corner.
        int width = 0, height = 0;
        gtk_window_get_size(window, &width, &height);
        const auto monitor = m_displays.target_at(x + width / 2, y + height / 2);
        if (!monitor) return;
        gtk_layer_set_monitor(window, monitor->gdk_monitor);
        gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x - monitor->monitor.x);
        gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y - monitor->monitor.y);
    }

    // The surface asked for the keyboard exclusively, yet KWin hands it to a window that opens
    // later. Asking again takes it back; since the mode is state the compositor applies at the
    // next commit, the request is dropped in one commit and made again in the next (the caller
    // tries again after a moment when this returns false).
    bool hold_keyboard(GtkWindow* window) override {
        if (!gtk_layer_is_layer_window(window)) {
            gtk_window_present(window);
            return true;
        }
        if (gtk_layer_get_keyboard_mode(window) == GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE &&
            !gtk_window_is_active(window)) {
            gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
            return false;
        }
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
        return true;
    }

private:
    const Displays& m_displays;
};

}  // namespace

std::unique_ptr<WindowPlacement> make_layer_shell_placement(const Displays& displays) {
    return std::make_unique<LayerShellPlacement>(displays);
}

}  // namespace calmora::ui
