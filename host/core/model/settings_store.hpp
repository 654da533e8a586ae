#pragma once
// The application settings: defaults overlaid (shallowly) with the stored record, changed in
// memory first, subscribers told with the new and the previous record, then written through.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/signal.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/records.hpp"

namespace calmora::model {

inline constexpr const char* settings_key = "calmora_global_settings_v1";

// Where a change of the settings came from. Launch at login is the main window's alone to
// switch: another window's `launchAtStartup` is left out of its change (and logged), so it
// reaches neither the registration nor the record that the next start reconciles it from.
enum class ChangedBy {
    main_window,
    another_window,
    stored_record,  // the record read from the store file at start
};

inline constexpr const char* launch_at_startup_key = "launchAtStartup";

// The main window's theme, its own choice for this run: never stored, "system" at every start.
enum class Theme { system, light, dark };

std::optional<Theme> theme_from_text(std::string_view text);
std::string_view text_of(Theme theme);

// `record` (a settings record that another window writes whole) with the `launchAtStartup` of
// `stored` (the record as it is), so that the write cannot switch launch at login either.
nlohmann::json with_stored_launch_at_startup(nlohmann::json record, const nlohmann::json& stored);

class SettingsStore {
public:
    // `system_timezone`: the IANA name of the system's zone at start, the default `timezone`.
    SettingsStore(KeyValueStore& store, std::string system_timezone);

    void load();
    // Overlays `partial` (an object) on the current record, tells subscribers, writes the record,
    // then tells `applied` with the partial record (launch at login and the tray act on it).
    void update(const nlohmann::json& partial, ChangedBy by = ChangedBy::main_window);

    const nlohmann::json& settings() const { return m_settings; }
    // The record read once per change, as `read_settings` reads it.
    const GlobalSettings& typed() const { return m_typed; }
    const std::string& system_timezone() const { return m_system_timezone; }

    // Break windows that follow the theme read the main window's choice from here.
    Theme theme() const { return m_theme; }
    void set_theme(Theme theme) { m_theme = theme; }

    Signal<const nlohmann::json& /*now*/, const nlohmann::json& /*before*/, ChangedBy> changed;
    Signal<const nlohmann::json& /*partial*/, ChangedBy> applied;

private:
    KeyValueStore& m_store;
    std::string m_system_timezone;
    nlohmann::json m_settings;
    GlobalSettings m_typed;
    Theme m_theme = Theme::system;
};

}  // namespace calmora::model
