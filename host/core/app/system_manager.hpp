#pragma once
// Launch at login follows the `launchAtStartup` setting. Three paths touch the registration, as
// the settings' own rules ask: the `SystemManager` (once at `init`, then on every change of the
// setting), the reconciliation when the main window starts, and the direct enable or disable of
// a settings update that carries the field. Each is handed the wanted value when it starts and
// only ever moves the registration towards that value; none reads the setting again later.

#include "core/base/signal.hpp"
#include "core/model/settings_store.hpp"
#include "core/system/launch_at_login.hpp"

namespace calmora::app {

class SystemManager {
public:
    SystemManager(model::SettingsStore& settings, system::LaunchAtLogin& launch_at_login);
    ~SystemManager();
    SystemManager(const SystemManager&) = delete;
    SystemManager& operator=(const SystemManager&) = delete;

    // Follows every change of `launchAtStartup` from now on and applies the current value; a
    // second call does nothing.
    void init();
    // Asks whether the program is registered and switches the registration when the answer
    // differs from `wanted`, logging "[System] Autostart enabled" or "... disabled". A failure
    // is logged as a warning and not retried.
    void apply_autostart(bool wanted);

    bool initialized() const { return m_initialized; }

private:
    model::SettingsStore& m_settings;
    system::LaunchAtLogin& m_launch_at_login;
    bool m_initialized = false;
    SubscriptionId m_subscription = 0;
};

// The main window's start: asks once and enables or disables when the answer differs from
// `launch_at_startup`. A failure is logged as an error.
void reconcile_launch_at_login(bool launch_at_startup, system::LaunchAtLogin& launch_at_login);

// A settings update that carries `launchAtStartup`: enables (true) or disables (false) without
// asking first. A failure is logged as an error.
void set_launch_at_login(bool wanted, system::LaunchAtLogin& launch_at_login);

}  // namespace calmora::app
