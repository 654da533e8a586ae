/*
 * Brings the login registration in line with a wanted boolean. The class listens to settings
 * changes and compares the old and new record, while the two free functions are handed the value
 * by their caller. All of them switch through one helper, and failures end in the log, so callers
 * get no result back.
 */
#include "core/app/system_manager.hpp"

#include "core/base/log.hpp"

namespace calmora::app {
namespace {

Status switch_registration(bool wanted, system::LaunchAtLogin& launch_at_login) {
    return wanted ? launch_at_login.enable() : launch_at_login.disable();
}

}  // namespace

SystemManager::SystemManager(model::SettingsStore& settings, system::LaunchAtLogin& launch_at_login)
    : m_settings(settings), m_launch_at_login(launch_at_login) {}

// The subscribed callback holds `this`, so it must be gone before the object is; the settings
// store has to outlive this object. An id of 0 means `init` never subscribed.
SystemManager::~SystemManager() {
    if (m_subscription != 0) m_settings.changed.unsubscribe(m_subscription);
}

void SystemManager::init() {
    if (m_initialized) return;
    m_subscription = m_settings.changed.subscribe(
        [this](const nlohmann::json& now, const nlohmann::json& before, model::ChangedBy by) {
            // Another window's change waits for the main window (see ChangedBy).
            if (by != model::ChangedBy::main_window) return;
            // Both records go through the same typed reading, so a change to other fields leaves
            // the two values equal and nothing is switched; false before and true now calls
            // `apply_autostart(true)`.
            const bool wanted = model::read_settings(now, m_settings.system_timezone()).launch_at_startup;
            if (wanted != model::read_settings(before, m_settings.system_timezone()).launch_at_startup)
                apply_autostart(wanted);
        });
    apply_autostart(m_settings.typed().launch_at_startup);
    m_initialized = true;
}

void SystemManager::apply_autostart(bool wanted) {
    auto enabled = m_launch_at_login.is_enabled();
    if (enabled && *enabled == wanted) return;
    // When the query itself failed, nothing is switched: its error becomes the failed status, so
    // both kinds of failure reach the single warning below.
    const Status applied = enabled ? switch_registration(wanted, m_launch_at_login) : Status(Error{enabled.error()});
    if (!applied) {
        log::warning("[System] Failed to apply autostart setting (plugin might not be installed or configured). " +
                     applied.error());
        return;
    }
    log::info(wanted ? "[System] Autostart enabled" : "[System] Autostart disabled");
}

void reconcile_launch_at_login(bool launch_at_startup, system::LaunchAtLogin& launch_at_login) {
    auto enabled = launch_at_login.is_enabled();
    if (!enabled) {
        log::error("Failed to reconcile launch at login: " + enabled.error());
        return;
    }
    if (*enabled == launch_at_startup) return;
    if (auto switched = switch_registration(launch_at_startup, launch_at_login); !switched)
        log::error("Failed to reconcile launch at login: " + switched.error());
}

void set_launch_at_login(bool wanted, system::LaunchAtLogin& launch_at_login) {
    if (auto switched = switch_registration(wanted, launch_at_login); !switched)
        log::error("Failed to change launch at login: " + switched.error());
}

}  // namespace calmora::app
