#pragma once
// The desktop's display as the core sees it: the Wayland compositor named by WAYLAND_DISPLAY, or
// else the X server named by DISPLAY, the one the window server will show its windows on. It is
// opened at start (without a display Calmora cannot start) and watched on the main loop, so that
// the core learns when the display goes away, the X server or the compositor ending under it.

#include <functional>
#include <memory>
#include <string>

#include <glib.h>

#include "shared/result.hpp"

namespace calmora::system {

class DisplayWatch {
public:
    // Opens the display and starts watching it; the error names why no display could be opened.
    static Result<std::unique_ptr<DisplayWatch>> open();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // "X11 display :0", "Wayland display wayland-0".
    const std::string& name() const { return m_name; }

    // Runs once when the display has gone. It may end the process; when the loss shows inside
    // Xlib (on any X connection of the process) the process ends with 0 right after it, since
    // Xlib allows no return from a lost connection.
    std::function<void()> on_lost;

private:
    enum class Kind { x11, wayland };
    DisplayWatch(Kind kind, std::string name, int fd, void* x_display);
    static gboolean on_event(gint fd, GIOCondition condition, gpointer data);
    static int on_x_io_error(void* display);
    void lost();

    Kind m_kind;
    std::string m_name;
    int m_fd;
    void* m_x_display;  // Display*, kept out of this header with Xlib's macros
    guint m_watch = 0;
    bool m_lost = false;      // the X connection is unusable, even for closing it
    bool m_reported = false;
};

}  // namespace calmora::system
