/*
 * Sets a view's background colour from the toolkit's light or dark choice, at once and again when
 * the settings change. The handlers read the settings afresh each time, so no state is kept here.
 */
#include "ui/web/page_background.hpp"

#include "ui/server/color_scheme.hpp"

namespace calmora::ui::page_background {
namespace {

// The pages' --color-background (page/src/kit/tokens.css), light and dark.
constexpr GdkRGBA light_background = {0xfd / 255.0, 0xfd / 255.0, 0xfd / 255.0, 1.0};
constexpr GdkRGBA dark_background = {0x09 / 255.0, 0x09 / 255.0, 0x0b / 255.0, 1.0};

void apply(WebKitWebView* view, GtkSettings* settings) {
    const GdkRGBA& colour = toolkit_prefers_dark(settings) ? dark_background : light_background;
    webkit_web_view_set_background_color(view, &colour);
}

void on_settings_changed(GtkSettings* settings, GParamSpec*, gpointer view) { apply(WEBKIT_WEB_VIEW(view), settings); }

}  // namespace

void follow(WebKitWebView* view, bool always_light) {
    // Null settings, whether asked for or because there is no default screen, mean light for good:
    // no handler is connected.
    GtkSettings* settings = always_light ? nullptr : gtk_settings_get_default();
    if (!settings) {
        webkit_web_view_set_background_color(view, &light_background);
        return;
    }
    // The signals report only later changes, so the present choice is applied first.
    apply(view, settings);
    // Tied to the view: the handlers go with it.
    const auto flags = static_cast<GConnectFlags>(0);
    g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_settings_changed),
                            view, flags);
    g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(on_settings_changed), view, flags);
}

}  // namespace calmora::ui::page_background
