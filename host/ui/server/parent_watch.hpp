#pragma once
// The window server ends with the core that started it. The connection's end of file tells it the
// core is gone, unless the core's end of the socket leaked into another process; watching the
// parent process itself covers that case too. One source per system (parent_watch_linux.cpp).

#include <functional>

namespace calmora::ui {

// Calls `gone` from the main loop once the parent process has ended; does nothing where the
// system cannot tell.
void when_parent_exits(std::function<void()> gone);

}  // namespace calmora::ui
