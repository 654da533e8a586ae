#pragma once
// The desktop's display as the core sees it, the one the window server will show its windows on
// (on Linux the Wayland compositor named by WAYLAND_DISPLAY, or else the X server named by
// DISPLAY). It is opened at start (without a display Calmora cannot start) and watched on the
// main loop, so that the core learns when the display goes away, the X server or the compositor
// ending under it.

#include <functional>
#include <memory>
#include <string>

#include "shared/result.hpp"

namespace calmora::system {

class DisplayWatch {
public:
    // Opens the display and starts watching it; the error names why no display could be opened.
    // The platform's source defines it (display_watch_linux.cpp here).
    static Result<std::unique_ptr<DisplayWatch>> open();
    virtual ~DisplayWatch() = default;
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // "X11 display :0", "Wayland display wayland-0".
    const std::string& name() const { return m_name; }

    // Runs once when the display has gone. It may end the process; when the loss shows inside
    // Xlib (on any X connection of the process) the process ends with 0 right after it, since
    // Xlib allows no return from a lost connection.
    std::function<void()> on_lost;

protected:
    explicit DisplayWatch(std::string name) : m_name(std::move(name)) {}
    // Runs `on_lost` the first time only.
    void report_lost() {
        if (m_reported) return;
        m_reported = true;
        if (on_lost) on_lost();
    }

private:
    std::string m_name;
    bool m_reported = false;
};

}  // namespace calmora::system
