/*
 * Turns window options into GTK calls in stages: build a hidden toplevel, place it through the
 * desktop's WindowPlacement, guard it if it is held, then show it. No state is kept here between
 * the stages, so the caller carries the window, options and placement from one to the next.
 */
#include "ui/server/window_frame.hpp"

#include <algorithm>
#include <utility>

namespace calmora::ui::window_frame {
namespace {

// Without a size of its own a window would open at the toolkit's minimum.
constexpr int fallback_width = 800;
constexpr int fallback_height = 600;

}  // namespace

GtkWidget* make_toplevel(const protocol::WindowOptions& options) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, options.title.c_str());
    // Each side falls back on its own: a width of 500 with no height gives 500x600.
    gtk_window_set_default_size(window, options.width.value_or(fallback_width),
                                options.height.value_or(fallback_height));
    gtk_window_set_decorated(window, options.decorations);
    gtk_window_set_resizable(window, options.resizable);
    gtk_window_set_keep_above(window, options.always_on_top);
    // Window switchers follow the task bar hint; pagers have their own.
    gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
    gtk_window_set_deletable(window, options.closable);
    // GTK focuses a window on map by default, so only the refusal needs setting, and it must be
    // set before the window is shown.
    if (!options.focused) gtk_window_set_focus_on_map(window, FALSE);
    return widget;
}

void place(GtkWindow* window, const protocol::WindowOptions& options, const std::optional<ConnectedMonitor>& monitor,
           WindowPlacement& placement) {
    placement.prepare(window, options.placement, monitor);
    if (options.placement == protocol::Placement::fullscreen) {
        // Runs after prepare, so it replaces a monitor size set there as the default. One
        // dimension alone is ignored, as are x and y.
        if (options.width && options.height) gtk_window_set_default_size(window, *options.width, *options.height);
    } else if (options.x && options.y) {
        if (options.position_unit == protocol::PositionUnit::physical)
            placement.move(window, options.placement, physical_to_logical(window, *options.x),
                           physical_to_logical(window, *options.y));
        else
            placement.move(window, options.placement, *options.x, *options.y);
    }
}

std::unique_ptr<BreakWindowGuard> guard_if_held(GtkWindow* window, const protocol::WindowOptions& options,
                                                WindowPlacement& placement, std::function<void()> escaped) {
    if (!options.held_until) return nullptr;
    return std::make_unique<BreakWindowGuard>(window, *options.held_until * 1000, placement, std::move(escaped));
}

int physical_to_logical(GtkWindow* window, int coordinate) {
    // The floor of 1 rules out division by zero. Division truncates toward zero: at scale 2, 301
    // becomes 150 and -301 becomes -150.
    return coordinate / std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

void show_as_asked(GtkWindow* window, const protocol::WindowOptions& options) {
    // Presenting also raises the window and asks for focus, while a plain show does not. Without
    // visible, focused has no effect.
    if (options.visible && options.focused)
        gtk_window_present(window);
    else if (options.visible)
        gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace calmora::ui::window_frame
