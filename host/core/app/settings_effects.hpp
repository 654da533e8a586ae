#pragma once
// What a settings update does besides storing the record: a change by the main window that
// carries `launchAtStartup` enables or disables launch at login at once, whatever the value was
// before; one that carries `showSystemTrayIcon` makes the tray icon (true) or removes it (false).

#include "core/app/tray.hpp"
#include "core/base/signal.hpp"
#include "core/model/settings_store.hpp"
#include "core/system/launch_at_login.hpp"

namespace calmora::app {

class SettingsEffects {
public:
    SettingsEffects(model::SettingsStore& settings, system::LaunchAtLogin& launch_at_login, Tray& tray);
    ~SettingsEffects();
    SettingsEffects(const SettingsEffects&) = delete;
    SettingsEffects& operator=(const SettingsEffects&) = delete;

private:
    void on_applied(const nlohmann::json& partial, model::ChangedBy by);

    model::SettingsStore& m_settings;
    system::LaunchAtLogin& m_launch_at_login;
    Tray& m_tray;
    SubscriptionId m_subscription;
};

}  // namespace calmora::app
