#pragma once
// The application's default window icon, compiled in from icons/32x32.png: 32 x 32 pixels of
// 8-bit straight RGBA (4096 bytes). The tray icon shows it.

#include <cstdint>
#include <optional>
#include <span>

namespace calmora::app {

struct WindowIcon {
    int width;
    int height;
    std::span<const std::uint8_t> rgba;
};

// Nothing when the program was built without the icon.
std::optional<WindowIcon> default_window_icon();

}  // namespace calmora::app
