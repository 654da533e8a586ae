#pragma once
// Waits for a pause in typing: a break that comes due while the person types or moves the pointer
// opens once the input has rested a moment, so that it does not cut a sentence in half; a person
// who never stops still gets the break after a short wait. The input's rest is the system's idle
// time; where the system cannot tell, the break does not wait.

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/system/idle_time.hpp"

namespace calmora::scheduler {

// Input that has rested this long counts as a pause.
inline constexpr std::int64_t typing_rest_milliseconds = 3000;
// A due break waits at most this long for that pause.
inline constexpr std::int64_t longest_typing_wait_milliseconds = 30000;

class TypingPause {
public:
    explicit TypingPause(system::IdleTimeSource& idle_time) : m_idle_time(idle_time) {}

    // For the break `id`, due now (`monotonic` on the clock's monotonic scale): nothing when it
    // may open now, or how long to wait before asking again. The wait counts from the first
    // question about `id` since the last `reset`.
    std::optional<std::int64_t> wait_before(const std::string& id, std::int64_t monotonic);
    // The break opened or is no longer due: the next wait starts afresh.
    void reset() { m_waiting_for.reset(); }
    bool waiting() const { return m_waiting_for.has_value(); }

private:
    system::IdleTimeSource& m_idle_time;
    std::optional<std::string> m_waiting_for;
    std::int64_t m_began = 0;
};

}  // namespace calmora::scheduler
