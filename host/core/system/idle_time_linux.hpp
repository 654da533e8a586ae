#pragma once
// The system's idle time on Linux desktops: the X server's screen-saver extension, GNOME's
// compositor over D-Bus, and a chooser between them.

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

// The sources that fit the session, as named by its environment: GNOME's monitor before X11 in a
// Wayland session (DISPLAY there is Xwayland, which sees no input to Wayland clients), X11 where
// DISPLAY is set, nothing where neither is set.
std::unique_ptr<IdleTimeSource> make_system_idle_time_source();

}  // namespace calmora::system
