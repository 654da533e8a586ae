#pragma once
// The system's idle time on Linux desktops: the X server's screen-saver extension, GNOME's
// compositor and the desktop's screen saver over D-Bus, the idle notifications of other Wayland
// compositors, and a chooser between them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/system/idle_time.hpp"

namespace calmora::system {

// The MIT-SCREEN-SAVER extension (libXss). The display is opened at the first call and kept;
// when it cannot be opened (no DISPLAY, no server) or lacks the extension, every call answers
// that error without trying again.
class X11IdleTimeSource final : public IdleTimeSource {
public:
    X11IdleTimeSource();
    ~X11IdleTimeSource() override;
    X11IdleTimeSource(const X11IdleTimeSource&) = delete;
    X11IdleTimeSource& operator=(const X11IdleTimeSource&) = delete;

    Result<std::int64_t> idle_milliseconds() override;

private:
    struct Connection;
    static Result<std::unique_ptr<Connection>> open_connection();

    std::unique_ptr<Result<std::unique_ptr<Connection>>> m_connection;  // null until the first call
};

// org.gnome.Mutter.IdleMonitor on the session bus (GNOME on Wayland, where X11 clients cannot
// see input to other clients). Each call waits at most half a second for the answer.
class MutterIdleTimeSource final : public IdleTimeSource {
public:
    Result<std::int64_t> idle_milliseconds() override;
};

// org.freedesktop.ScreenSaver's GetSessionIdleTime on the session bus, where a desktop answers it.
// The answer is read as milliseconds, as KDE gives it; an implementation that answers seconds, as
// the interface's first draft had it, then only ever looks busy, which holds back no break.
class ScreenSaverIdleTimeSource final : public IdleTimeSource {
public:
    Result<std::int64_t> idle_milliseconds() override;
};

// Milliseconds on a clock that only moves forward, also while the computer sleeps; tests pass
// their own.
using MonotonicClock = std::function<std::int64_t()>;
std::int64_t monotonic_milliseconds();

// The compositor's idle notifications on a Wayland connection of our own: ext-idle-notify-v1, or
// org_kde_kwin_idle where only that is offered (Plasma 5, wlroots up to 0.16). The protocols say
// when the seat went idle, not since when, so the answer is 0 during the first second after input
// and whenever the compositor holds idleness back (an idle inhibitor, such as a playing video);
// it also starts at 0 when the connection is made. The connection is made at the first call;
// when that fails every call answers that error; a connection lost later is made again at the
// next call. Events are read while the GLib main loop runs, and at each call.
class WaylandIdleTimeSource final : public IdleTimeSource {
public:
    explicit WaylandIdleTimeSource(MonotonicClock clock = monotonic_milliseconds);
    ~WaylandIdleTimeSource() override;
    WaylandIdleTimeSource(const WaylandIdleTimeSource&) = delete;
    WaylandIdleTimeSource& operator=(const WaylandIdleTimeSource&) = delete;

    Result<std::int64_t> idle_milliseconds() override;

private:
    struct Connection;
    Result<std::unique_ptr<Connection>> open_connection();

    MonotonicClock m_clock;
    std::unique_ptr<Result<std::unique_ptr<Connection>>> m_connection;  // null until the first call
};

// Asks its sources in order and answers the first idle time one gives; when none does, answers
// the error "the system cannot report the idle time".
class FirstAvailableIdleTimeSource final : public IdleTimeSource {
public:
    explicit FirstAvailableIdleTimeSource(std::vector<std::unique_ptr<IdleTimeSource>> sources);
    Result<std::int64_t> idle_milliseconds() override;

private:
    std::vector<std::unique_ptr<IdleTimeSource>> m_sources;
};

inline constexpr const char* idle_time_unavailable = "the system cannot report the idle time";

// The sources that fit the session, as named by its environment. In a Wayland session
// (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland"): GNOME's monitor, the compositor's idle
// notifications, the screen saver's answer, and never X11, since DISPLAY there is Xwayland, which
// sees no input to Wayland clients. Elsewhere X11 where DISPLAY is set. Where none answers, the
// caller falls back to input in its own windows.
std::unique_ptr<IdleTimeSource> make_system_idle_time_source();

}  // namespace calmora::system
