#pragma once
// The bridge operations of launch at login: autostart.isEnabled, autostart.enable and
// autostart.disable.

#include "core/system/launch_at_login.hpp"
#include "core/windows/bridge_router.hpp"

namespace calmora::app {

void register_system_operations(windows::BridgeRouter& router, system::LaunchAtLogin& launch_at_login);

}  // namespace calmora::app
