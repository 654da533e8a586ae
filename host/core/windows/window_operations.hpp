#pragma once
// The window operations that pages may use on their own window, the monitor list, and the
// "displays-changed" event that follows the monitors.

#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::windows {

void register_window_operations(BridgeRouter& router, WindowService& windows);

}  // namespace calmora::windows
