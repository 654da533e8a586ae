#pragma once
// What a break window shows beyond the break itself, as the core asked for it in the window's
// address: the idea for the break, the colour set, and the content's fade-in. Free of GTK, so
// the rules can be checked against a table.

#include <optional>
#include <string>
#include <string_view>

#include "ui/break/break_clock.hpp"

namespace calmora::ui::break_look {

struct BreakLook {
    // One suggestion for the break, chosen by the core for every screen of the break alike; none
    // when ideas are off.
    std::optional<std::string> idea;
    // The main window's theme ("light", "dark" or "system") when break windows follow it; none
    // when they show the light set, as they always did.
    std::optional<std::string> theme;
    // The content fades in over its first second ("&fade=1"); without it, it shows at once.
    bool fade_in = false;
};

// The window's address inside the page ("/?window=break&...&idea=...&theme=...").
BreakLook read_break_look(std::string_view address);

// Dark only when break windows follow the theme and the theme is dark, or "system" on a desktop
// that prefers dark.
bool uses_dark_set(const std::optional<std::string>& theme, bool desktop_prefers_dark);

inline constexpr double fade_in_milliseconds = 1000;

// The content's opacity `elapsed` milliseconds after it first showed, in held steps from 0 to 1;
// `next` is when it changes, none once it stands at 1.
break_clock::Step fade_in_at(double elapsed);

}  // namespace calmora::ui::break_look
