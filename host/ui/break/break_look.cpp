/*
 * Reads a break window's look from its address and works out the colour set and the fade's steps,
 * keeping no state.
 */
#include "ui/break/break_look.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace calmora::ui::break_look {

namespace {

// Steps enough that the eye sees a fade, few enough that each is a frame worth drawing.
constexpr int fade_steps = 25;

}  // namespace

BreakLook read_break_look(std::string_view address) {
    BreakLook look;
    look.idea = break_clock::address_parameter(address, "idea");
    // An empty idea counts as none, so callers need only test whether it is set.
    if (look.idea && look.idea->empty()) look.idea.reset();
    look.theme = break_clock::address_parameter(address, "theme");
    look.fade_in = break_clock::address_parameter(address, "fade") == std::optional<std::string>("1");
    return look;
}

bool uses_dark_set(const std::optional<std::string>& theme, bool desktop_prefers_dark) {
    if (!theme) return false;
    if (*theme == "dark") return true;
    return *theme == "system" && desktop_prefers_dark;
}

break_clock::Step fade_in_at(double elapsed) {
    constexpr double step = fade_in_milliseconds / fade_steps;
    // Negated so that NaN, too, ends the fade at full opacity.
    if (!(elapsed < fade_in_milliseconds)) return {1, std::numeric_limits<double>::infinity()};
    const double index = std::floor(std::max(0.0, elapsed) / step);
    // Steps last 40 ms: at 130 the index is 3, giving opacity 0.12 until 160, counted from the
    // fade's start.
    return {index / fade_steps, (index + 1) * step};
}

}  // namespace calmora::ui::break_look
