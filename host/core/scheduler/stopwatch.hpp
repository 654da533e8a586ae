#pragma once
// Measures how long the schedule has stood still, on the monotonic clock: each lap gives the time
// since the one before, however late the ticks that take them come.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace calmora::scheduler {

class Stopwatch {
public:
    bool running() const { return m_since.has_value(); }
    // Starts measuring at `monotonic`, unless it already runs.
    void start(std::int64_t monotonic) {
        if (!m_since) m_since = monotonic;
    }
    // The time since the last lap (or the start), and a new lap from `monotonic`; 0 when it was
    // not running (it runs from now on).
    std::int64_t lap(std::int64_t monotonic) {
        const std::int64_t elapsed = m_since ? std::max<std::int64_t>(0, monotonic - *m_since) : 0;
        m_since = monotonic;
        return elapsed;
    }
    void reset() { m_since.reset(); }

private:
    std::optional<std::int64_t> m_since;
};

}  // namespace calmora::scheduler
