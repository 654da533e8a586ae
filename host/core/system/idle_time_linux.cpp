/*
 * Chooses idle time sources to suit the session and asks them in order until one answers. Each
 * question starts again at the first source, so one that failed before gets another chance.
 */
#include "core/system/idle_time_linux.hpp"

#include <time.h>

#include <cstdlib>

#include "core/system/wayland_connection.hpp"

namespace calmora::system {

FirstAvailableIdleTimeSource::FirstAvailableIdleTimeSource(std::vector<std::unique_ptr<IdleTimeSource>> sources)
    : m_sources(std::move(sources)) {}

Result<std::int64_t> FirstAvailableIdleTimeSource::idle_milliseconds() {
    for (auto& source : m_sources) {
        auto idle = source->idle_milliseconds();
        if (idle) return idle;
    }
    // Also reached with an empty list, as when there is neither a Wayland session nor a DISPLAY.
    return Error{idle_time_unavailable};
}

std::int64_t monotonic_milliseconds() {
    // The boot-time clock goes on while the computer sleeps, as the user's time away does.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // 12 s and 345,678,901 ns give 12,345; the division drops the part below a millisecond.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::unique_ptr<IdleTimeSource> make_system_idle_time_source() {
    std::vector<std::unique_ptr<IdleTimeSource>> sources;
    if (wayland_session()) {
        sources.push_back(std::make_unique<MutterIdleTimeSource>());
        sources.push_back(std::make_unique<WaylandIdleTimeSource>());
        sources.push_back(std::make_unique<ScreenSaverIdleTimeSource>());
    } else if (const char* display = std::getenv("DISPLAY"); display && *display) {
        sources.push_back(std::make_unique<X11IdleTimeSource>());
    }
    return std::make_unique<FirstAvailableIdleTimeSource>(std::move(sources));
}

}  // namespace calmora::system
