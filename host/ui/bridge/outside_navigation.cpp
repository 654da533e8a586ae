/*
 * Holds two independent tests for opening an outside address: one on a navigation's cause and
 * gesture, one on how recently others were let through.
 */
#include "ui/bridge/outside_navigation.hpp"

#include <algorithm>

namespace calmora::ui {

bool made_by_the_person(const OutsideNavigation& navigation) {
    if (!navigation.user_gesture) return false;
    return navigation.cause != NavigationCause::form;
}

OutsideOpenRate::OutsideOpenRate(int burst, std::int64_t refill_ms)
    : m_burst(burst), m_refill_ms(refill_ms), m_tokens(burst) {}

bool OutsideOpenRate::take(std::int64_t now_ms) {
    // Fractions add up: with the defaults, an emptied bucket holds 0.5 after 500 ms and refuses,
    // then 1.0 after 1000 ms and allows.
    if (m_started && now_ms > m_last_ms)
        m_tokens = std::min<double>(m_burst, m_tokens + static_cast<double>(now_ms - m_last_ms) / m_refill_ms);
    // A clock that went back refills nothing.
    if (!m_started || now_ms > m_last_ms) m_last_ms = now_ms;
    m_started = true;
    if (m_tokens < 1.0) return false;
    m_tokens -= 1.0;
    return true;
}

}  // namespace calmora::ui
