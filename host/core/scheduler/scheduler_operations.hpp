#pragma once
// The Scheduler's bridge operations for the pages, and the status event that keeps every page's
// copy current.

#include "core/scheduler/scheduler.hpp"
#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::scheduler {

// Registers `scheduler.status`, `scheduler.pause` {seconds?: number}, `scheduler.resume`,
// `scheduler.postpone` (the break on screen, where the Scheduler offers it; an error otherwise) and
// `scheduler.shutdown` (answered after the state is written), for every window; and emits
// `scheduler-status` {status} to every window whenever the status changes.
void register_scheduler_operations(windows::BridgeRouter& router, Scheduler& scheduler,
                                   windows::WindowService& windows);

}  // namespace calmora::scheduler
