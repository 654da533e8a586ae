/*
 * Checks what a break window's look takes from its address, when the dark set is used and how the
 * content's opacity rises. The functions get plain values, so no window, desktop setting or real
 * timer is involved; the test itself walks the fade from step to step.
 */
#include "ui/break/break_look.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace calmora::ui::break_look {
namespace {

TEST(BreakLook, TheAddressCarriesTheIdeaAndTheThemeOnlyWhenTheCoreGaveThem) {
    const auto plain = read_break_look("/?window=break&id=eye&endTime=2&startTime=1");
    EXPECT_FALSE(plain.idea);
    EXPECT_FALSE(plain.theme);

    const auto full = read_break_look(
        "/?window=break&id=eye&endTime=2&startTime=1&idea=Blink%20slowly%2C%20%E2%9C%93"
        "&theme=system");
    EXPECT_EQ(full.idea, "Blink slowly, \xE2\x9C\x93");
    EXPECT_EQ(full.theme, "system");
    EXPECT_FALSE(plain.fade_in);
    EXPECT_TRUE(read_break_look("/?window=break&fade=1").fade_in);
    EXPECT_FALSE(read_break_look("/?window=break&fade=yes").fade_in);
    // An empty idea is no line at all.
    EXPECT_FALSE(read_break_look("/?window=break&idea=").idea);
}

TEST(BreakLook, DarkOnlyWhenFollowingADarkTheme) {
    struct Case {
        std::optional<std::string> theme;
        bool desktop_dark;
        bool dark;
    };
    // The match is exact: "dark", "Dark", an empty and an absent theme all give false, and
    // "system" gives the desktop's own setting.
    const Case cases[] = {
        {std::nullopt, true, false}, {std::nullopt, false, false}, {"light", true, false}, {"dark", false, true},
        {"system", true, true},      {"system", false, false},     {"Dark", true, false},  {"", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uses_dark_set(c.theme, c.desktop_dark), c.dark)
            << c.theme.value_or("(none)") << " " << c.desktop_dark;
}

TEST(BreakLook, TheContentFadesInOverItsFirstSecond) {
    EXPECT_EQ(fade_in_at(0).value, 0);
    // Starts below the first value, 0, so that the strict rise also holds for the first step.
    double previous = -1;
    double at = 0;
    // Walking the steps as the window's timer does: each holds until its `next`.
    while (at < fade_in_milliseconds) {
        const auto step = fade_in_at(at);
        EXPECT_GT(step.value, previous) << at;
        EXPECT_GT(step.next, at);
        previous = step.value;
        at = step.next;
    }
    // The last step ends at the end of the fade, give or take rounding, not beyond it.
    EXPECT_NEAR(at, fade_in_milliseconds, 1e-6);
    EXPECT_EQ(fade_in_at(fade_in_milliseconds).value, 1);
    EXPECT_EQ(fade_in_at(5000).value, 1);
    // An infinite next means that no further step is due.
    EXPECT_TRUE(std::isinf(fade_in_at(5000).next));
    // A clock set back before the first showing holds the start.
    EXPECT_EQ(fade_in_at(-300).value, 0);
}

}  // namespace
}  // namespace calmora::ui::break_look
