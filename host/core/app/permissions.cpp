#include "core/app/permissions.hpp"

#include "protocol/message.hpp"

namespace calmora::app {

using windows::Grant;

// Every operation a page may call, and who may call it. Only pages that Calmora serves itself
// get anything at all (the router checks the origin first); an operation missing here is granted
// to no window. A unit test keeps this table and the registered operations equal.
const windows::PermissionTable& permission_table() {
    static const windows::PermissionTable table = {
        // The three host commands: every window.
        {"quit_app", Grant::host_command},
        {"greet", Grant::host_command},
        {"get_system_idle_time", Grant::host_command},

        // The set for all windows ("*"). The window operations act on the calling window only.
        {"window.show", Grant::all_windows},
        // Hiding a break window would end its break unseen; the break's own buttons end it.
        {"window.hide", Grant::all_but_break_windows},
        {"window.close", Grant::all_windows},
        {"window.setFocus", Grant::all_windows},
        {"window.setPosition", Grant::all_windows},
        {"window.isVisible", Grant::all_windows},
        {"window.current", Grant::all_windows},
        {"window.showMain", Grant::all_windows},
        {"displays.list", Grant::all_windows},
        {"store.load", Grant::all_windows},
        {"store.get", Grant::all_windows},
        {"store.set", Grant::all_windows},
        {"store.save", Grant::all_windows},
        {"settings.get", Grant::all_windows},
        {"settings.update", Grant::all_windows},
        {"breaks.list", Grant::all_windows},
        {"breaks.add", Grant::all_windows},
        {"breaks.update", Grant::all_windows},
        {"breaks.delete", Grant::all_windows},
        {"breaks.toggle", Grant::all_windows},
        {"scheduler.status", Grant::all_windows},
        {"scheduler.pause", Grant::all_windows},
        {"scheduler.resume", Grant::all_windows},
        // The Scheduler itself decides whether the break on screen may be postponed.
        {"scheduler.postpone", Grant::all_windows},
        {"scheduler.shutdown", Grant::all_windows},
        {"sound.preview", Grant::all_windows},
        {protocol::open_url_operation, Grant::all_windows},

        // The set for the main window ("main"): launch at login, the history, and the time zones
        // its settings offer.
        {"autostart.isEnabled", Grant::main_window},
        {"autostart.enable", Grant::main_window},
        {"autostart.disable", Grant::main_window},
        {"history.days", Grant::main_window},
        {"history.export", Grant::main_window},
        {"timezones.list", Grant::main_window},
        // The theme is the main window's own choice.
        {"settings.setTheme", Grant::main_window},
        // The desktop's own break reminders, which the settings view tells of.
        {"wellbeing.status", Grant::main_window},
        {"wellbeing.openSettings", Grant::main_window},
    };
    return table;
}

}  // namespace calmora::app
