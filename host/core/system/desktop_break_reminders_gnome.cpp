/*
 * Looks the schema up afresh at every call, keeping nothing between calls, and starts the settings
 * program without waiting for it to finish.
 */
#include "core/system/desktop_break_reminders_gnome.hpp"

#include <string>

namespace calmora::system {

bool gnome_break_reminders_selected(GSettingsSchemaSource* source, GSettingsBackend* backend) {
    if (!source) source = g_settings_schema_source_get_default();
    if (!source) return false;
    // TRUE searches the parent sources too; the reference this gives is released before returning.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnome_break_reminders_schema, TRUE);
    if (!schema) return false;
    bool selected = false;
    // GSettings aborts the process on reading a key its schema lacks, so an absent key leaves the
    // result false.
    if (g_settings_schema_has_key(schema, "selected-breaks")) {
        GSettings* settings = g_settings_new_full(schema, backend, nullptr);
        GVariant* value = g_settings_get_value(settings, "selected-breaks");
        // A list of break kinds; any other type of value selects nothing we can tell.
        selected = g_variant_is_container(value) && g_variant_n_children(value) > 0;
        g_variant_unref(value);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return selected;
}

bool GnomeBreakReminders::enabled() { return gnome_break_reminders_selected(nullptr, nullptr); }

Status GnomeBreakReminders::open_settings() {
    char program[] = "gnome-control-center";
    char panel[] = "wellbeing";
    char* argv[] = {program, panel, nullptr};
    GError* error = nullptr;
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    // Success means only that the program started: GLib reaps it, and its later exit status goes
    // unseen.
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) {
        // The message is copied into the failure before the GError that owns it is freed.
        Error failure{std::string("GNOME's Wellbeing settings do not open: ") + error->message};
        g_error_free(error);
        return failure;
    }
    return ok_status();
}

}  // namespace calmora::system
