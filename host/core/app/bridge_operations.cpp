/*
 * Fills one router with the operations of the core's areas. Each area's own register function gets
 * the router and just the services its operations act on, so a new area needs its services in
 * BridgeServices and a call here.
 */
#include "core/app/bridge_operations.hpp"

#include "core/app/commands.hpp"
#include "core/app/system_operations.hpp"
#include "core/history/history_operations.hpp"
#include "core/model/model_operations.hpp"
#include "core/scheduler/scheduler_operations.hpp"
#include "core/sound/sound_operations.hpp"
#include "core/windows/window_operations.hpp"

namespace calmora::app {

// The struct may be a temporary: quit is copied on, and the other members refer to objects that
// live elsewhere.
void register_bridge_operations(windows::BridgeRouter& router, const BridgeServices& services) {
    register_host_commands(router, services.quit, services.idle_time);
    windows::register_window_operations(router, services.windows);
    model::register_model_operations(router, services.store, services.settings, services.breaks, services.windows);
    scheduler::register_scheduler_operations(router, services.scheduler, services.windows);
    sound::register_sound_operations(router, services.audio);
    register_system_operations(router, services.launch_at_login, services.opener);
    register_desktop_reminder_operations(router, services.desktop_break_reminders);
    history::register_history_operations(router, services.history, services.windows);
}

}  // namespace calmora::app
