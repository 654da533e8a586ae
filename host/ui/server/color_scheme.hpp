#pragma once
// Makes `prefers-color-scheme` in our pages tell the desktop's choice of light or dark.
//
// WebKitGTK answers the media query from the toolkit's settings: dark when
// gtk-application-prefer-dark-theme is set or the GTK theme's name ends in "-dark", following
// changes of either at once. Desktops that choose through the XDG desktop portal
// (org.freedesktop.appearance color-scheme) do not always set those, so where a portal answers
// with a preference, that preference is written into the settings of this process; where none
// answers, or it states no preference, the settings stay as the desktop gave them.

#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace calmora::ui {

enum class ColorSchemePreference { none, dark, light };

// Whether the toolkit's settings make WebKit answer `prefers-color-scheme: dark`: the rule above.
bool toolkit_prefers_dark(GtkSettings* settings);

// The portal's color-scheme value (1 dark, 2 light, anything else none), unwrapping the nested
// variants that older portals' Read answers with.
ColorSchemePreference color_scheme_from_portal(GVariant* value);

class DesktopColorScheme {
public:
    // Starts following the portal on the session bus, if there is one.
    DesktopColorScheme();
    ~DesktopColorScheme();
    DesktopColorScheme(const DesktopColorScheme&) = delete;
    DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

private:
    static void on_portal_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
    static void on_portal_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static void on_setting_changed(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                                   const gchar* signal, GVariant* parameters, gpointer self);
    static void on_read(GObject* bus, GAsyncResult* result, gpointer self);
    void read(const char* method);
    void apply(ColorSchemePreference preference);

    GtkSettings* m_settings;
    GDBusConnection* m_bus = nullptr;
    GCancellable* m_cancellable = nullptr;
    guint m_watch = 0;
    guint m_subscription = 0;
    // A "-dark" theme name replaced by its light form while the portal asks for light.
    std::optional<std::string> m_replaced_theme;
};

}  // namespace calmora::ui
