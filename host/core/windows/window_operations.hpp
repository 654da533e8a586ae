#pragma once
// The window operations that pages may use on their own window, and the monitor list.

#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::windows {

void register_window_operations(BridgeRouter& router, WindowService& windows);

nlohmann::json monitor_to_json(const Monitor& monitor);

}  // namespace calmora::windows
