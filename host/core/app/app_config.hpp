#pragma once
// What the program is, fixed at build time: its identity and the one window that exists from
// the start.

#include "protocol/message.hpp"

namespace calmora::app {

inline constexpr const char* product_name = "Calmora";
inline constexpr const char* application_id = CALMORA_APPLICATION_ID;
inline constexpr const char* version = CALMORA_VERSION;

using protocol::main_window_label;

// The main window: created hidden at start; the page root is its document.
inline protocol::WindowOptions main_window_options() {
    protocol::WindowOptions options;
    options.url = "/";
    options.title = product_name;
    options.width = 800;
    options.height = 600;
    options.visible = false;
    options.focused = true;
    // 800 x 600 the first time; afterwards the size the person gave it.
    options.remember_size = true;
    return options;
}

}  // namespace calmora::app
