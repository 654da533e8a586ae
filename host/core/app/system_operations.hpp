#pragma once
// The bridge operations of launch at login (autostart.isEnabled, autostart.enable,
// autostart.disable), of the time zones on offer (timezones.list) and of the link opener
// (opener.openUrl).

#include "core/system/desktop_break_reminders.hpp"
#include "core/system/launch_at_login.hpp"
#include "core/system/link_opener.hpp"
#include "core/windows/bridge_router.hpp"

namespace calmora::app {

void register_system_operations(windows::BridgeRouter& router, system::LaunchAtLogin& launch_at_login,
                                system::LinkOpener& opener);

// wellbeing.status and wellbeing.openSettings: the desktop's own break reminders.
void register_desktop_reminder_operations(windows::BridgeRouter& router,
                                          system::DesktopBreakReminders& desktop_break_reminders);

}  // namespace calmora::app
