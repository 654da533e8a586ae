/*
 * Clears the window's and the view's backgrounds, so that only what the page paints covers what
 * lies below.
 */
#include "ui/web/gtk_quirks.hpp"

namespace calmora::ui::quirks {

void make_transparent(GtkWindow* window, WebKitWebView* view) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // Without an RGBA visual the window keeps its own.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    const GdkRGBA clear = {0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(view, &clear);
}

}  // namespace calmora::ui::quirks
