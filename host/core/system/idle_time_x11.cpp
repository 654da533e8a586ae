/*
 * Answers the idle time from the X server's screen-saver extension. The first question opens the
 * display and stores the outcome, connection or error, in m_connection, which later questions
 * consult instead of opening again. Each question then lets the server fill a newly allocated
 * structure and takes one number out of it.
 */
#include "core/system/idle_time_linux.hpp"

// Xlib defines macros such as Status and None; it comes after every header of ours.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace calmora::system {

struct X11IdleTimeSource::Connection {
    explicit Connection(Display* opened) : display(opened) {}
    ~Connection() { XCloseDisplay(display); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display;
};

Result<std::unique_ptr<X11IdleTimeSource::Connection>> X11IdleTimeSource::open_connection() {
    // XOpenDisplay reads DISPLAY itself, but says nothing about why it failed.
    const char* name = XDisplayName(nullptr);
    if (!name || !*name) return Error{"no X display: DISPLAY is not set"};
    Display* display = XOpenDisplay(nullptr);
    if (!display) return Error{std::string("cannot open the X display ") + name};
    // The connection owns the display from here on, so the error return below closes it as well.
    auto connection = std::make_unique<Connection>(display);
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base, &error_base))
        return Error{std::string("the X display ") + name + " has no screen-saver extension"};
    return connection;
}

// Defined here, where Connection is a complete type, as destroying the unique_ptr member requires.
X11IdleTimeSource::X11IdleTimeSource() = default;
X11IdleTimeSource::~X11IdleTimeSource() = default;

Result<std::int64_t> X11IdleTimeSource::idle_milliseconds() {
    if (!m_connection) m_connection = std::make_unique<Result<std::unique_ptr<Connection>>>(open_connection());
    if (!m_connection->ok()) return Error{m_connection->error()};
    Display* display = (*m_connection)->get()->display;

    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return Error{"out of memory for the screen-saver information"};
    const int queried = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    // Copied out before info is freed; the query's result is tested only after that, so a failed
    // query frees the structure too.
    const std::int64_t idle = static_cast<std::int64_t>(info->idle);
    XFree(info);
    if (!queried) return Error{"the X server did not report the idle time"};
    return idle;
}

}  // namespace calmora::system
