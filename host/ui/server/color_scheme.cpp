/*
 * Follows the desktop's light or dark preference over the session bus and writes it into this
 * process's GTK settings. The constructor subscribes to change signals and watches the portal's
 * name; when the name appears, an asynchronous read fetches the current value, and later changes
 * come through the signal. Both paths unwrap the value the same way and end in apply, which does
 * the writing. When the name vanishes, apply gets none and the overrides are taken back. The
 * callbacks hold a bare pointer to the object, so the destructor has to detach them.
 */
#include "ui/server/color_scheme.hpp"

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";

constexpr const char* prefer_dark_property = "gtk-application-prefer-dark-theme";
constexpr const char* theme_name_property = "gtk-theme-name";
constexpr std::string_view dark_theme_suffix = "-dark";

// A read in flight; it outlives a DesktopColorScheme that is destroyed meanwhile only to see
// its cancellation.
struct Read {
    // Used only once on_read has ruled out cancellation, since the object may be gone by then.
    DesktopColorScheme* self;
    bool legacy;  // Read, for portals older than ReadOne
};

}  // namespace

bool toolkit_prefers_dark(GtkSettings* settings) {
    if (!settings) return false;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, prefer_dark_property, &prefer_dark, theme_name_property, &theme_name, nullptr);
    // The view points into theme_name, so the answer is worked out before the string is freed. A
    // missing name counts as empty.
    const std::string_view name = theme_name ? theme_name : "";
    const bool dark = prefer_dark || name.ends_with(dark_theme_suffix);
    g_free(theme_name);
    return dark;
}

ColorSchemePreference color_scheme_from_portal(GVariant* value) {
    // A reference of our own lets the loop drop each level in the same way and leaves the caller's
    // reference alone. A uint32 1 inside two variants takes two turns and gives dark; a bare
    // uint32 takes none.
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    ColorSchemePreference preference = ColorSchemePreference::none;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        const guint32 scheme = g_variant_get_uint32(inner);
        if (scheme == 1) preference = ColorSchemePreference::dark;
        if (scheme == 2) preference = ColorSchemePreference::light;
    }
    g_variant_unref(inner);
    return preference;
}

DesktopColorScheme::DesktopColorScheme() : m_settings(gtk_settings_get_default()) {
    GError* error = nullptr;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!m_bus) {
        log::debug(std::string("no session bus, so no desktop portal for the colour scheme: ") + error->message);
        g_error_free(error);
        // The other members stay null or zero, which the destructor tests for, and with no
        // callback registered the settings are left untouched.
        return;
    }
    m_cancellable = g_cancellable_new();
    // Subscribed before the watch starts the first read, so a change made during that read still
    // arrives. The namespace is matched against the signal's first argument, and the null sender
    // accepts any sender.
    m_subscription = g_dbus_connection_signal_subscribe(m_bus, nullptr, settings_interface, "SettingChanged",
                                                        portal_path, appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                        on_setting_changed, this, nullptr);
    // The portal may start after us, or end and start again (an activatable one is started).
    m_watch = g_bus_watch_name_on_connection(m_bus, portal_name, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                             on_portal_appeared, on_portal_vanished, this, nullptr);
}

DesktopColorScheme::~DesktopColorScheme() {
    // Cancelling does not wait: on_read still runs later from the main loop, gets the cancelled
    // error and frees its request.
    if (m_cancellable) {
        g_cancellable_cancel(m_cancellable);
        g_object_unref(m_cancellable);
    }
    if (m_watch) g_bus_unwatch_name(m_watch);
    if (m_subscription) g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
    if (m_bus) g_object_unref(m_bus);
}

void DesktopColorScheme::on_portal_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<DesktopColorScheme*>(self)->read("ReadOne");
}

void DesktopColorScheme::on_portal_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<DesktopColorScheme*>(self)->apply(ColorSchemePreference::none);
}

void DesktopColorScheme::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                            GVariant* parameters, gpointer self) {
    // g_variant_get needs a format that fits the value's type, so a signal of another shape is
    // dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The & forms borrow both strings from parameters, so they are not freed; value comes with its
    // own reference.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, appearance_namespace) == 0 && g_strcmp0(key, color_scheme_key) == 0)
        static_cast<DesktopColorScheme*>(self)->apply(color_scheme_from_portal(value));
    g_variant_unref(value);
}

void DesktopColorScheme::read(const char* method) {
    // on_read takes ownership of the request and deletes it on each of its paths.
    auto* request = new Read{this, g_strcmp0(method, "Read") == 0};
    g_dbus_connection_call(m_bus, portal_name, portal_path, settings_interface, method,
                           g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable, on_read, request);
}

void DesktopColorScheme::on_read(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<Read*>(data);
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        delete request;
        return;
    }
    DesktopColorScheme* self = request->self;
    const bool legacy = request->legacy;
    delete request;
    if (!answer) {
        const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        log::debug(std::string("the desktop portal gives no colour scheme: ") + error->message);
        g_error_free(error);
        // An unknown ReadOne leads to one more call, whose request is marked legacy, so a second
        // such error ends here. After other failures the settings stay as they are.
        if (unknown_method && !legacy) self->read("Read");
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(answer, "(v)", &value);
    self->apply(color_scheme_from_portal(value));
    g_variant_unref(value);
    g_variant_unref(answer);
}

void DesktopColorScheme::apply(ColorSchemePreference preference) {
    // Resetting drops our theme name and lets the desktop's own show again. When light is applied
    // twice the record must stay, because the name read the second time has already lost its
    // suffix.
    if (m_replaced_theme && preference != ColorSchemePreference::light) {
        gtk_settings_reset_property(m_settings, theme_name_property);
        m_replaced_theme.reset();
    }
    switch (preference) {
        case ColorSchemePreference::none:
            // A reset, not FALSE, so that a dark preference set by the desktop itself takes effect
            // again.
            gtk_settings_reset_property(m_settings, prefer_dark_property);
            break;
        case ColorSchemePreference::dark:
            g_object_set(m_settings, prefer_dark_property, TRUE, nullptr);
            break;
        case ColorSchemePreference::light: {
            g_object_set(m_settings, prefer_dark_property, FALSE, nullptr);
            // A dark theme would still make WebKit answer "dark"; its light form is asked for.
            gchar* theme = nullptr;
            g_object_get(m_settings, theme_name_property, &theme, nullptr);
            const std::string name = theme ? theme : "";
            g_free(theme);
            // "Yaru-dark" has 9 characters and the suffix 5, so the first 4 remain: "Yaru". A
            // theme called just "-dark" is left alone, as its light form would be empty.
            if (name.size() > dark_theme_suffix.size() && name.ends_with(dark_theme_suffix)) {
                m_replaced_theme = name;
                const std::string light = name.substr(0, name.size() - dark_theme_suffix.size());
                g_object_set(m_settings, theme_name_property, light.c_str(), nullptr);
            }
            break;
        }
    }
}

}  // namespace calmora::ui
