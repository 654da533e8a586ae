// What a break window offers besides its countdown, read from its address: a strict break keeps
// its lock (and so every key and the skip control) to its end; a postpone offer names its minutes.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/break/break_clock.hpp"

namespace calmora::ui::break_clock {
namespace {

constexpr const char* base = "/?window=break&id=water&endTime=1700000120000&startTime=1700000000000";

TEST(BreakControls, TheAddressSaysWhetherTheBreakIsStrictAndWhatMayBePostponed) {
    struct Case {
        std::string suffix;
        bool strict;
        std::optional<int> postpone;
    };
    const Case cases[] = {
        {"", false, std::nullopt},
        {"&strict=1", true, std::nullopt},
        {"&strict=0", false, std::nullopt},
        {"&strict=true", false, std::nullopt},
        {"&postpone=5", false, 5},
        {"&postpone=30", false, 30},
        {"&postpone=0", false, std::nullopt},
        {"&postpone=31", false, std::nullopt},
        {"&postpone=-5", false, std::nullopt},
        {"&postpone=five", false, std::nullopt},
        {"&strict=1&postpone=5", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const BreakParameters parameters = read_break_parameters(std::string(base) + c.suffix);
        EXPECT_EQ(parameters.strict, c.strict);
        EXPECT_EQ(parameters.postpone_minutes, c.postpone);
        EXPECT_EQ(parameters.id, "water");
    }
    EXPECT_EQ(postpone_label(5), "Postpone 5 min");
}

TEST(BreakControls, NoKeyEndsAStrictBreakBeforeItsEnd) {
    const double start = 1700000000000;
    const double end = 1700000120000;
    const BreakParameters strict = read_break_parameters(std::string(base) + "&strict=1");
    const BreakParameters plain = read_break_parameters(base);
    const double lock = window_lock_seconds(strict, 0);
    EXPECT_EQ(lock, 120);
    EXPECT_EQ(window_lock_seconds(plain, 0), 0);
    for (const Key key : {Key::escape, Key::enter}) {
        EXPECT_FALSE(key_closes_break(key, start + 60000, strict.start_time, lock));
        EXPECT_FALSE(key_closes_break(key, end - 1, strict.start_time, lock));
        EXPECT_TRUE(key_closes_break(key, start + 60000, plain.start_time, window_lock_seconds(plain, 0)));
    }
    // The skip control never comes before the end either: the wait runs to it.
    EXPECT_GT(skip_wait(skip_allowed_at(start, lock), end - 1000), 0);
    // A strict address without its times has no end to unlock at.
    const BreakParameters timeless = read_break_parameters("/?window=break&id=water&strict=1");
    const double timeless_lock = window_lock_seconds(timeless, 60);
    EXPECT_TRUE(std::isinf(timeless_lock));
    EXPECT_FALSE(key_closes_break(Key::escape, 1e13, timeless.start_time, timeless_lock));
}

}  // namespace
}  // namespace calmora::ui::break_clock
