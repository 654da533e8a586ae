#include "core/model/settings_store.hpp"

#include <utility>

#include "core/base/log.hpp"
#include "core/model/defaults.hpp"

namespace calmora::model {

using nlohmann::json;

namespace {

// Top-level fields of `fields` replace those of `record`; nested records are replaced whole. A
// value that is not an object has no fields to lay over.
json overlay(json record, const json& fields) {
    if (fields.is_object())
        for (const auto& [key, value] : fields.items()) record[key] = value;
    return record;
}

}  // namespace

json with_stored_launch_at_startup(json record, const json& stored) {
    if (!record.is_object()) return record;
    if (stored.is_object() && stored.contains(launch_at_startup_key))
        record[launch_at_startup_key] = stored.at(launch_at_startup_key);
    else
        record.erase(launch_at_startup_key);
    return record;
}

SettingsStore::SettingsStore(KeyValueStore& store, std::string system_timezone)
    : m_store(store), m_system_timezone(std::move(system_timezone)), m_settings(defaults().at("settings")) {
    m_settings["workingHours"]["timezone"] = m_system_timezone;
    m_typed = read_settings(m_settings, m_system_timezone);
}

void SettingsStore::load() {
    const json stored = m_store.read_value(settings_key);
    // Nothing stored: the defaults stay and nothing is written until the first update.
    if (stored.is_null()) return;
    json before = m_settings;
    json defaults_record = defaults().at("settings");
    defaults_record["workingHours"]["timezone"] = m_system_timezone;
    m_settings = overlay(std::move(defaults_record), stored);
    m_typed = read_settings(m_settings, m_system_timezone);
    changed.emit(m_settings, before, ChangedBy::stored_record);
}

void SettingsStore::update(const json& given, ChangedBy by) {
    json partial = given;
    if (by == ChangedBy::another_window && partial.is_object() && partial.erase(launch_at_startup_key) > 0)
        log::warning(
            "[Settings] launchAtStartup is the main window's to change; another window's change of it is ignored");
    json before = m_settings;
    m_settings = overlay(m_settings, partial);
    m_typed = read_settings(m_settings, m_system_timezone);
    changed.emit(m_settings, before, by);
    // A copy: a subscriber of `applied` may update again while this record is being written.
    const json written = m_settings;
    m_store.write_value(settings_key, written);
    applied.emit(partial, by);
}

std::optional<Theme> theme_from_text(std::string_view text) {
    if (text == "system") return Theme::system;
    if (text == "light") return Theme::light;
    if (text == "dark") return Theme::dark;
    return std::nullopt;
}

std::string_view text_of(Theme theme) {
    switch (theme) {
        case Theme::light:
            return "light";
        case Theme::dark:
            return "dark";
        case Theme::system:
            break;
    }
    return "system";
}

}  // namespace calmora::model
