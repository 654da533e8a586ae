#include "core/app/settings_effects.hpp"

#include "core/app/system_manager.hpp"

namespace calmora::app {

SettingsEffects::SettingsEffects(model::SettingsStore& settings, system::LaunchAtLogin& launch_at_login, Tray& tray)
    : m_settings(settings),
      m_launch_at_login(launch_at_login),
      m_tray(tray),
      m_subscription(settings.applied.subscribe(
          [this](const nlohmann::json& partial, model::ChangedBy by) { on_applied(partial, by); })) {}

SettingsEffects::~SettingsEffects() { m_settings.applied.unsubscribe(m_subscription); }

void SettingsEffects::on_applied(const nlohmann::json& partial, model::ChangedBy by) {
    // A field of another type than boolean carries no wish either way; one from another window
    // waits for the main window (see ChangedBy).
    if (auto launch = model::read_bool(partial, "launchAtStartup"); launch && by == model::ChangedBy::main_window)
        set_launch_at_login(*launch, m_launch_at_login);
    if (auto tray_icon = model::read_bool(partial, "showSystemTrayIcon")) {
        if (*tray_icon)
            m_tray.init_tray();
        else
            m_tray.destroy_tray();
    }
}

}  // namespace calmora::app
