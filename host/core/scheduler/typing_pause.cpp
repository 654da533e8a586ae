/*
 * Keeps one wait at a time, keyed by break id: another id restarts the count, and an answer of
 * nothing ends the wait.
 */
#include "core/scheduler/typing_pause.hpp"

#include <algorithm>

namespace calmora::scheduler {

std::optional<std::int64_t> TypingPause::wait_before(const std::string& id, std::int64_t monotonic) {
    if (m_waiting_for != id) {
        m_waiting_for = id;
        m_began = monotonic;
    }
    const std::int64_t waited = std::max<std::int64_t>(0, monotonic - m_began);
    const Result<std::int64_t> idle = m_idle_time.idle_milliseconds();
    if (waited >= longest_typing_wait_milliseconds || !idle || *idle >= typing_rest_milliseconds) {
        reset();
        return std::nullopt;
    }
    // Both terms are above 0 here: idle 1000 after waiting 28500 gives min(2000, 1500) = 1500.
    return std::min(typing_rest_milliseconds - std::max<std::int64_t>(0, *idle),
                    longest_typing_wait_milliseconds - waited);
}

}  // namespace calmora::scheduler
