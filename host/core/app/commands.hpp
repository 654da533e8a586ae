#pragma once
// The three host commands, callable from every window: `quit_app`, `greet` and
// `get_system_idle_time`. Any other name is not a command.

#include <functional>

#include "core/system/idle_time.hpp"
#include "core/windows/bridge_router.hpp"

namespace calmora::app {

// `quit` asks the main loop to end; it must only post the request, so that the call is answered
// before the loop ends.
void register_host_commands(windows::BridgeRouter& router, std::function<void()> quit,
                            system::IdleTimeSource& idle_time);

}  // namespace calmora::app
