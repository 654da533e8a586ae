#pragma once
// The host system's services, made for the system Calmora runs on. The rest of the core sees only
// their interfaces; a backend for another system brings its own source of `make_platform`
// (platform_linux.cpp is this one).

#include <filesystem>
#include <memory>
#include <string>

#include "core/system/busy_watch.hpp"
#include "core/system/desktop_break_reminders.hpp"
#include "core/system/control_bus.hpp"
#include "core/system/global_shortcuts.hpp"
#include "core/system/idle_time.hpp"
#include "core/system/launch_at_login.hpp"
#include "core/system/link_opener.hpp"
#include "core/system/notifier.hpp"
#include "core/system/session_lock.hpp"
#include "core/system/sleep_monitor.hpp"
#include "core/system/sound_output.hpp"
#include "core/system/tray_icon.hpp"

namespace calmora::system {

// What the services need to know of the application they serve.
struct PlatformIdentity {
    std::string application_id;  // names the launch-at-login entry
    std::string product_name;
    std::filesystem::path executable;  // what launch at login starts
    std::string notification_icon;     // a path or an icon name for notices
};

struct Platform {
    std::unique_ptr<IdleTimeSource> idle_time;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<SoundOutput> sound_output;
    std::unique_ptr<LaunchAtLogin> launch_at_login;
    std::unique_ptr<LinkOpener> opener;
    std::unique_ptr<TrayIconService> tray_icons;
    std::unique_ptr<SleepMonitor> sleep_monitor;
    std::unique_ptr<SessionLockMonitor> session_lock;
    // Another application recording from a microphone (a call); a full-screen window in front.
    std::unique_ptr<BusyWatch> calls;
    std::unique_ptr<BusyWatch> fullscreen;
    std::unique_ptr<DesktopBreakReminders> desktop_break_reminders;
    // Launchers, scripts and bars reaching Calmora by its application id; the desktop's own
    // shortcuts.
    std::unique_ptr<ControlBus> control_bus;
    std::unique_ptr<GlobalShortcuts> global_shortcuts;
};

Platform make_platform(const PlatformIdentity& identity);

}  // namespace calmora::system
