// GNOME's break reminders read from a schema of the test's own, through a memory backend, so the
// desktop's real settings are neither read nor written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "core/system/desktop_break_reminders_gnome.hpp"
#include "test_support.hpp"

namespace calmora::testing {
namespace {

// A schema directory holding the reminders' schema with `selected-breaks` of type `type`.
GSettingsSchemaSource* compiled_schema(const std::filesystem::path& directory, const std::string& type) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the schema compiler reads it. The default has to suit the type, [] for "as" and 0 for "i",
    // or compiling fails.
    std::ofstream(directory / "org.gnome.desktop.break-reminders.gschema.xml")
        << "<schemalist><schema id=\"org.gnome.desktop.break-reminders\" "
           "path=\"/org/gnome/desktop/break-reminders/\"><key name=\"selected-breaks\" type=\""
        << type << "\"><default>" << (type == "as" ? "[]" : "0") << "</default></key></schema></schemalist>\n";
    const std::string command = "glib-compile-schemas '" + directory.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    GError* error = nullptr;
    // With no parent source, a lookup cannot fall back to the schemas installed on the desktop.
    // The caller owns the returned reference; it is null on failure, which the tests assert
    // against.
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(directory.c_str(), nullptr, FALSE, &error);
    EXPECT_TRUE(source) << (error ? error->message : "");
    if (error) g_error_free(error);
    return source;
}

// The test writes through a GSettings of its own on the same memory backend that the tested
// function is given, so the function sees each change.
TEST(GnomeBreakReminders, AreOnOnlyWhileABreakIsSelected) {
    TemporaryDirectory directory("calmora-schemas");
    GSettingsSchemaSource* source = compiled_schema(directory.path(), "as");
    ASSERT_TRUE(source);
    GSettingsBackend* backend = g_memory_settings_backend_new();
    EXPECT_FALSE(system::gnome_break_reminders_selected(source, backend)) << "the default selects none";

    GSettingsSchema* schema = g_settings_schema_source_lookup(source, system::gnome_break_reminders_schema, FALSE);
    // The path may be null because the schema names a fixed one.
    GSettings* settings = g_settings_new_full(schema, backend, nullptr);
    // GLib finds the end of the list by the closing null.
    const char* selected[] = {"eyesight", "movement", nullptr};
    g_settings_set_strv(settings, "selected-breaks", selected);
    EXPECT_TRUE(system::gnome_break_reminders_selected(source, backend));
    // A null list stores an empty array, so the key is now written but selects nothing. That must
    // read the same as the untouched default.
    g_settings_set_strv(settings, "selected-breaks", nullptr);
    EXPECT_FALSE(system::gnome_break_reminders_selected(source, backend));

    g_object_unref(settings);
    g_settings_schema_unref(schema);
    g_object_unref(backend);
    g_settings_schema_source_unref(source);
}

// Two separate reasons for the same answer: first the schema is not in the source, then it is
// there but its key holds an integer.
TEST(GnomeBreakReminders, ReadAsOffWithoutTheSchemaOrWithAKeyOfAnotherKind) {
    TemporaryDirectory empty("calmora-schemas");
    GError* error = nullptr;
    // An empty directory holds no compiled schemas: the source is a valid one without ours.
    std::ofstream(empty.path() / "other.gschema.xml")
        << "<schemalist><schema id=\"org.example.other\" path=\"/org/example/other/\"/></schemalist>\n";
    ASSERT_EQ(std::system(("glib-compile-schemas '" + empty.path().string() + "'").c_str()), 0);
    GSettingsSchemaSource* none =
        g_settings_schema_source_new_from_directory(empty.path().c_str(), nullptr, FALSE, &error);
    ASSERT_TRUE(none);
    GSettingsBackend* backend = g_memory_settings_backend_new();
    EXPECT_FALSE(system::gnome_break_reminders_selected(none, backend));

    TemporaryDirectory other("calmora-schemas");
    GSettingsSchemaSource* number = compiled_schema(other.path(), "i");
    ASSERT_TRUE(number);
    // GLib counts reading an integer key as a string list as a programming error; the answer must
    // still be a plain false.
    EXPECT_FALSE(system::gnome_break_reminders_selected(number, backend));

    g_object_unref(backend);
    g_settings_schema_source_unref(number);
    g_settings_schema_source_unref(none);
}

}  // namespace
}  // namespace calmora::testing
