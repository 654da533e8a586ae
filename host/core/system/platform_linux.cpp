/*
 * Assembles the Linux backends behind the interfaces the core uses, one object for each field of
 * Platform. The identity is spread over the services that need it: the icon to the notifier, the
 * id, name and executable to launch at login, and the id again to the control bus and the
 * shortcuts. The caller owns the result.
 */
#include "core/system/busy_watch_linux.hpp"
#include "core/system/control_bus_dbus.hpp"
#include "core/system/global_shortcuts_portal.hpp"
#include "core/system/idle_time_linux.hpp"
#include "core/system/launch_at_login_xdg.hpp"
#include "core/system/desktop_break_reminders_gnome.hpp"
#include "core/system/link_opener_gio.hpp"
#include "core/system/notifier_dbus.hpp"
#include "core/system/platform.hpp"
#include "core/system/session_lock_dbus.hpp"
#include "core/system/sleep_monitor_logind.hpp"
#include "core/system/sound_output_pulse.hpp"
#include "core/system/tray_icon_sni.hpp"

namespace calmora::system {

// A field not set here would stay a null pointer, so a service added to Platform needs its line
// here.
Platform make_platform(const PlatformIdentity& identity) {
    Platform platform;
    platform.idle_time = make_system_idle_time_source();
    // DbusNotifier checks this path itself and posts without an icon if it is unusable.
    platform.notifier = std::make_unique<DbusNotifier>(identity.notification_icon);
    platform.sound_output = std::make_unique<PulseSoundOutput>();
    platform.launch_at_login = std::make_unique<XdgAutostart>(
        XdgAutostart::default_directory(), identity.application_id, identity.product_name, identity.executable);
    platform.opener = std::make_unique<GioLinkOpener>();
    platform.tray_icons = std::make_unique<SniTrayIconService>();
    platform.sleep_monitor = std::make_unique<LogindSleepMonitor>();
    platform.session_lock = std::make_unique<DbusSessionLockMonitor>();
    platform.calls = make_microphone_watch();
    platform.fullscreen = make_fullscreen_watch();
    platform.desktop_break_reminders = std::make_unique<GnomeBreakReminders>();
    platform.control_bus = std::make_unique<DbusControlBus>(identity.application_id);
    platform.global_shortcuts = std::make_unique<PortalGlobalShortcuts>(identity.application_id);
    return platform;
}

}  // namespace calmora::system
