#include "core/system/notifier_dbus.hpp"

#include <filesystem>
#include <system_error>

#include <gio/gio.h>

#include "core/system/session_bus_call.hpp"

namespace calmora::system {
namespace {

std::string usable_icon(const std::string& path) {
    if (path.empty()) return {};
    const std::filesystem::path icon(path);
    std::error_code error;
    if (!icon.is_absolute() || !std::filesystem::is_regular_file(icon, error)) return {};
    return path;
}

}  // namespace

DbusNotifier::DbusNotifier(const std::string& icon_path)
    : m_icon(usable_icon(icon_path)), m_cancellable(g_cancellable_new()) {}

DbusNotifier::~DbusNotifier() {
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

void DbusNotifier::notify(const std::string& title, const std::string& body, std::function<void(Status)> done) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Servers read the body as markup (the summary as plain text): a break named "<b>Walk</b>"
    // must show just so, not in bold.
    gchar* text = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Calmora", 0u, m_icon.c_str(), title.c_str(), text,
                                         &actions, &hints, -1);
    g_free(text);
    call_on_session_bus({"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", parameters, "(u)"},
                        m_cancellable, std::move(done));
}

}  // namespace calmora::system
