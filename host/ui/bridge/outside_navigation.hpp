#pragma once
// Which navigations to an address outside the page may open it in the desktop's handler. A page
// can be made to navigate without the person doing anything (a script setting location.href, a
// form submitted by script, a meta refresh, an injected frame); only what the person did opens
// anything, and even that at a bounded rate, so no script can launch a browser or a mail program
// again and again within one click.

#include <cstdint>

namespace calmora::ui {

enum class NavigationCause {
    link,        // a link followed (clicked, or activated from the keyboard)
    form,        // a form submitted
    other,       // a script, a refresh, a frame's own load
    new_window,  // the page asks for a window of its own (a link's target, window.open)
};

struct OutsideNavigation {
    NavigationCause cause = NavigationCause::other;
    bool user_gesture = false;  // the engine says the person's input started it
};

// The person's own navigations: links, and what a script does while handling their input. Forms
// never lead outside.
bool made_by_the_person(const OutsideNavigation& navigation);

// A token bucket: `burst` openings at once, then one each `refill_ms`.
class OutsideOpenRate {
public:
    static constexpr int default_burst = 3;
    static constexpr std::int64_t default_refill_ms = 1000;

    explicit OutsideOpenRate(int burst = default_burst, std::int64_t refill_ms = default_refill_ms);
    // True (and one token taken) when an opening at `now_ms` (a monotonic clock) is within the rate.
    bool take(std::int64_t now_ms);

private:
    int m_burst;
    std::int64_t m_refill_ms;
    double m_tokens;
    std::int64_t m_last_ms = 0;
    bool m_started = false;
};

}  // namespace calmora::ui
