#pragma once
// Every bridge operation of the core, registered by the area it belongs to. The application and
// the test that holds the permission table against the registrations call this one function.

#include <functional>

#include "core/history/history_log.hpp"
#include "core/model/break_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "core/scheduler/scheduler.hpp"
#include "core/sound/audio_service.hpp"
#include "core/system/desktop_break_reminders.hpp"
#include "core/system/idle_time.hpp"
#include "core/system/launch_at_login.hpp"
#include "core/system/link_opener.hpp"
#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::app {

// What the operations act on; everything must outlive the router.
struct BridgeServices {
    std::function<void()> quit;  // posts the end of the main loop
    system::IdleTimeSource& idle_time;
    windows::WindowService& windows;
    model::StoreService& store;
    model::SettingsStore& settings;
    model::BreakStore& breaks;
    scheduler::Scheduler& scheduler;
    sound::AudioService& audio;
    system::LaunchAtLogin& launch_at_login;
    system::LinkOpener& opener;
    history::HistoryLog& history;
    system::DesktopBreakReminders& desktop_break_reminders;
};

void register_bridge_operations(windows::BridgeRouter& router, const BridgeServices& services);

}  // namespace calmora::app
