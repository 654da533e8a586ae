#include "core/system/idle_time_linux.hpp"

#include <cstdlib>

namespace calmora::system {

FirstAvailableIdleTimeSource::FirstAvailableIdleTimeSource(std::vector<std::unique_ptr<IdleTimeSource>> sources)
    : m_sources(std::move(sources)) {}

Result<std::int64_t> FirstAvailableIdleTimeSource::idle_milliseconds() {
    for (auto& source : m_sources) {
        auto idle = source->idle_milliseconds();
        if (idle) return idle;
    }
    return Error{idle_time_unavailable};
}

std::unique_ptr<IdleTimeSource> make_system_idle_time_source() {
    auto is_set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    std::vector<std::unique_ptr<IdleTimeSource>> sources;
    if (is_set("WAYLAND_DISPLAY")) sources.push_back(std::make_unique<MutterIdleTimeSource>());
    if (is_set("DISPLAY")) sources.push_back(std::make_unique<X11IdleTimeSource>());
    return std::make_unique<FirstAvailableIdleTimeSource>(std::move(sources));
}

}  // namespace calmora::system
