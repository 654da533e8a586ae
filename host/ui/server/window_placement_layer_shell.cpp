#include "ui/server/window_placement.hpp"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <vector>

#include "ui/server/outside_click.hpp"

namespace calmora::ui {
namespace {

constexpr GtkLayerShellEdge all_edges[] = {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                           GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM};

// A click on the bare desktop moves the keyboard nowhere on sway and KWin, so the panel would
// never lose the focus and stay open. While the panel is on show, a clear surface on each
// output, on the layer below the panel's, catches such a click and tells the panel's page that
// its window lost the focus, which hides it as a click into another window does. The catchers
// never take the keyboard themselves (one that did as it appeared would put the panel away at
// once). A click
// into a window while the panel is open lands on a catcher too, and only puts the panel away,
// as a click outside an open menu does.
class OutsideClickCatcher {
public:
    explicit OutsideClickCatcher(GtkWindow* panel) : m_panel(panel) {
        g_signal_connect(panel, "map", G_CALLBACK(on_panel_map), this);
        g_signal_connect(panel, "unmap", G_CALLBACK(on_panel_unmap), this);
    }
    ~OutsideClickCatcher() { remove_catchers(); }
    OutsideClickCatcher(const OutsideClickCatcher&) = delete;
    OutsideClickCatcher& operator=(const OutsideClickCatcher&) = delete;

    static void attach(GtkWindow* panel) {
        g_object_set_data_full(G_OBJECT(panel), "calmora-outside-click-catcher", new OutsideClickCatcher(panel),
                               [](gpointer catcher) { delete static_cast<OutsideClickCatcher*>(catcher); });
    }

private:
    static void on_panel_map(GtkWidget*, gpointer self) { static_cast<OutsideClickCatcher*>(self)->add_catchers(); }
    static void on_panel_unmap(GtkWidget*, gpointer self) {
        static_cast<OutsideClickCatcher*>(self)->remove_catchers();
    }
    static gboolean on_press(GtkWidget*, GdkEvent*, gpointer self) {
        auto* catcher = static_cast<OutsideClickCatcher*>(self);
        // The page puts its panel away when its window loses the focus; a desktop that gave the
        // panel no keyboard (or keeps it there) never says so, so the window is told here.
        outside_click::tell(GTK_WINDOW(catcher->m_panel));
        return TRUE;
    }
    static gboolean on_draw(GtkWidget*, cairo_t* cairo, gpointer) {
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cairo, 0, 0, 0, 0);
        cairo_paint(cairo);
        return TRUE;
    }

    void add_catchers() {
        remove_catchers();
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_panel));
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GtkWidget* catcher = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            GtkWindow* window = GTK_WINDOW(catcher);
            gtk_window_set_title(window, "Calmora Tray Outside");
            if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(catcher)))
                gtk_widget_set_visual(catcher, visual);
            gtk_widget_set_app_paintable(catcher, TRUE);
            g_signal_connect(catcher, "draw", G_CALLBACK(on_draw), nullptr);
            gtk_widget_add_events(catcher, GDK_BUTTON_PRESS_MASK | GDK_TOUCH_MASK);
            g_signal_connect(catcher, "button-press-event", G_CALLBACK(on_press), this);
            g_signal_connect(catcher, "touch-event", G_CALLBACK(on_press), this);
            gtk_layer_init_for_window(window);
            gtk_layer_set_namespace(window, "calmora-tray-outside");
            gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
            gtk_layer_set_exclusive_zone(window, -1);
            for (GtkLayerShellEdge edge : all_edges) gtk_layer_set_anchor(window, edge, TRUE);
            gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
            gtk_layer_set_monitor(window, gdk_display_get_monitor(display, i));
            gtk_widget_show(catcher);
            m_catchers.push_back(catcher);
        }
    }

    void remove_catchers() {
        for (GtkWidget* catcher : m_catchers) gtk_widget_destroy(catcher);
        m_catchers.clear();
    }

    GtkWindow* m_panel;
    std::vector<GtkWidget*> m_catchers;
};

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
        // which hides the panel; a click on the bare desktop does so through the catcher.
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
        OutsideClickCatcher::attach(window);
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
