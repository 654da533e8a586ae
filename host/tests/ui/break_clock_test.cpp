#include "ui/break/break_clock.hpp"

#include <array>
#include <tuple>

#include <gtest/gtest.h>

namespace calmora::ui::break_clock {
namespace {

using nlohmann::json;

constexpr double start = 1'700'000'000'000;

json definition(std::optional<double> skip_after_seconds = std::nullopt) {
    json record = {{"id", "b"}, {"name", "B"}, {"description", "Rest"}, {"icon", "Eye"}, {"durationSeconds", 120}};
    if (skip_after_seconds) record["skipAfterSeconds"] = *skip_after_seconds;
    return record;
}

TEST(BreakClock, CountdownText) {
    const std::pair<double, const char*> cases[] = {{120, "02:00"}, {119, "01:59"},   {61, "01:01"},
                                                    {60, "01:00"},  {59, "00:59"},    {1, "00:01"},
                                                    {599, "09:59"}, {6000, "100:00"}, {5999, "99:59"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_countdown(seconds), text) << seconds;
    EXPECT_EQ(skip_text(42), "Skip in 42s");
    EXPECT_EQ(skip_text(120), "Skip in 120s");
}

TEST(BreakClock, RemainingAndTotalRoundUp) {
    const std::pair<double, double> cases[] = {{120'000, 120}, {119'001, 120}, {119'000, 119},
                                               {1, 1},         {0, 0},         {-1500, -1}};
    for (const auto& [left, seconds] : cases) EXPECT_EQ(remaining_seconds(start + left, start), seconds) << left;
    EXPECT_EQ(total_seconds(start, start + 120'000), 120);
    EXPECT_EQ(total_seconds(start, start + 120'500), 121);
}

TEST(BreakClock, ProgressStaysWithinTheBar) {
    const std::array<std::array<double, 3>, 6> cases{{
        {120, 120, 0},
        {30, 120, 75},
        {60, 120, 50},
        {1, 120, 100 - (1.0 / 120) * 100},
        // The clock stands before the start: more remains than the whole break.
        {150, 120, 0},
        {0, 120, 100},
    }};
    for (const auto& [remaining, total, percent] : cases)
        EXPECT_NEAR(progress_percent(remaining, total), percent, 1e-9);
}

TEST(BreakClock, FillStepsFollowTheDevicePixels) {
    const std::array<std::array<double, 3>, 8> cases{{
        {448, 120, 4},
        {448, 60, 8},
        {896, 60, 15},
        {448, 300, 2},
        // A bar that barely moves still takes its one step a second; a short break on a wide bar
        // no more than 60; a bar not laid out yet as smooth as the screen allows.
        {448, 6000, 1},
        {3000, 5, 60},
        {0, 120, 60},
        {448, 0, 60},
    }};
    for (const auto& [pixels, total, steps] : cases) EXPECT_EQ(fill_steps_per_second(pixels, total), steps) << pixels;
}

TEST(BreakClock, SkipLockComesFromTheRecordElseTheDefault) {
    const json with_lock = definition(120), with_zero = definition(0), without = definition();
    EXPECT_EQ(skip_lock_seconds(&with_lock, 60), 120);
    EXPECT_EQ(skip_lock_seconds(&with_zero, 60), 0);
    EXPECT_EQ(skip_lock_seconds(&without, 45), 45);
    EXPECT_EQ(skip_lock_seconds(nullptr, 60), 60);
    const std::pair<double, double> waits[] = {{60'000, 60}, {59'001, 60}, {1, 1}, {0, 0}, {-10'000, 0}};
    for (const auto& [left, wait] : waits) EXPECT_EQ(skip_wait(start + left, start), wait) << left;
}

TEST(BreakClock, KeysCloseOnlyOnceTheLockHasRunOut) {
    const struct {
        Key key;
        double elapsed;
        bool closes;
    } cases[] = {{Key::escape, 59'999, false},
                 {Key::enter, 59'999, false},
                 {Key::escape, 60'000, true},
                 {Key::enter, 90'000, true},
                 {Key::other, 90'000, false}};
    for (const auto& c : cases) EXPECT_EQ(key_closes_break(c.key, start + c.elapsed, start, 60), c.closes) << c.elapsed;
    EXPECT_TRUE(key_closes_break(Key::escape, start, std::nullopt, 60));
}

TEST(BreakClock, AddressParameters) {
    const struct {
        const char* address;
        std::optional<std::string> id;
        std::optional<double> start_time, end_time;
    } cases[] = {
        {"/?window=break&id=eye-rest&endTime=2000&startTime=1000", "eye-rest", 1000, 2000},
        {"/?window=break&id=eye-rest&endTime=2000", "eye-rest", std::nullopt, 2000},
        {"/?window=break&id=x&endTime=&startTime=1000", "x", 1000, std::nullopt},
        {"/?window=break&endTime=abc&startTime=1000", std::nullopt, 1000, std::nullopt},
        // As the core writes an id (percent-encoded), and as parseInt reads a number.
        {"/?window=break&id=caf%C3%A9%20%26+b&endTime=+42ms&startTime=-7", "caf\xC3\xA9 & b", -7, 42},
        {"/?id=a&id=b&endTime=5#startTime=1", "a", std::nullopt, 5},
        {"/", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const BreakParameters parameters = read_break_parameters(c.address);
        EXPECT_EQ(parameters.id, c.id) << c.address;
        EXPECT_EQ(parameters.start_time, c.start_time) << c.address;
        EXPECT_EQ(parameters.end_time, c.end_time) << c.address;
    }
}

TEST(BreakClock, OnlyTheBreakRoleIsABreakWindow) {
    EXPECT_TRUE(is_break_window_address("/?window=break&id=a&endTime=1&startTime=0"));
    EXPECT_TRUE(is_break_window_address("/?id=a&window=break"));
    for (const char* address : {"/", "/?window=main", "/?window=tray", "/?window=Break", "/?window=breaks",
                                "/#window=break", "/?windows=break"})
        EXPECT_FALSE(is_break_window_address(address)) << address;
}

TEST(BreakClock, TheBreakIsFoundByItsIdOrFallsBack) {
    const json breaks = json::array({{{"id", 7}}, definition(), {{"id", "b"}, {"name", "Second"}}});
    const json* found = find_break(breaks, "b");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(break_info_of(found), (BreakInfo{"B", "Rest", "Eye"}));
    EXPECT_EQ(find_break(breaks, "7"), nullptr);
    EXPECT_EQ(find_break(breaks, std::nullopt), nullptr);
    EXPECT_EQ(find_break(json::object(), "b"), nullptr);
    EXPECT_EQ(break_info_of(nullptr), (BreakInfo{"Break Time", "Time to take a step back and relax.", "Coffee"}));
}

TEST(BreakClock, PulseOverTime) {
    const std::array<std::array<double, 3>, 6> cases{{
        // ms into the pulse → opacity held, and when the next step comes
        {0, 1, 170},
        {170, 0.9375, 295},
        {900, 0.5, 1170},
        {1999, 1, 2000},
        {2000, 1, 2170},
        {4900, 0.5, 5170},
    }};
    for (const auto& [elapsed, opacity, next] : cases) {
        const Step step = pulse_at(elapsed);
        EXPECT_EQ(step.value, opacity) << elapsed;
        EXPECT_EQ(step.next, next) << elapsed;
    }
    // Sixteen steps of a sixteenth a cycle, down to half and back.
    int steps = 0;
    double last = 1;
    for (double at = 0; at < 2000; ++steps) {
        const Step step = pulse_at(at);
        EXPECT_GT(step.next, at);
        if (steps > 0) {
            EXPECT_DOUBLE_EQ(std::abs(step.value - last), 1.0 / 16) << at;
        }
        EXPECT_GE(step.value, 0.5);
        last = step.value;
        at = step.next;
    }
    EXPECT_EQ(steps, 17);
}

TEST(BreakClock, FillGlidesEachSecondAndJumpsWhenStill) {
    const double end = 1'000'000;
    const FillClock clock{end, 120, 100, 4, false};
    const auto percent = [](double remaining) { return 100 - (remaining / 120) * 100; };
    const std::array<std::array<double, 3>, 5> cases{{
        // seconds before the end → percentage held, and when it next changes
        {99.5, percent(100), 99},      // the opening second holds still
        {99, percent(100), 98.75},     // the next starts where the first stood
        {98.6, percent(99.75), 98.5},  // a quarter of a second at a time
        {98.1, percent(99.25), 98},    // its last step
        {98, percent(99), 97.75},      // reaching the figure as the countdown moves on
    }};
    for (const auto& [before, value, next] : cases) {
        const Step step = fill_at(clock, end - before * 1000);
        EXPECT_NEAR(step.value, value, 1e-9) << before;
        EXPECT_EQ(step.next, end - next * 1000) << before;
    }
    FillClock still = clock;
    still.still = true;
    const Step jump = fill_at(still, end - 98'600);
    EXPECT_NEAR(jump.value, percent(99), 1e-9);
    EXPECT_EQ(jump.next, end - 98'000);
    FillClock early = clock;
    early.opened_with = 200;
    EXPECT_EQ(fill_at(early, end - 150'000).value, 0);
    EXPECT_LE(fill_at(clock, end - 1).value, 100);
}

// The bar's length cut as GTK cuts it, and which fills a kept picture of the bar can draw: the
// new columns copy the fill's inside from as far back as they reach, never its rounded start.
TEST(BreakClock, FillDrawnFromAKeptPicture) {
    const std::array<std::tuple<int, double, int>, 6> widths{
        {{448, 0, 0}, {448, 0.5, 224}, {448, 0.0999, 44}, {448, 1, 448}, {448, 1.5, 448}, {448, -0.1, 0}}};
    for (const auto& [bar, fraction, width] : widths) EXPECT_EQ(fill_width(bar, fraction), width) << fraction;

    const std::array<std::tuple<int, int, bool>, 7> cases{{
        {100, 100, true},  // the kept fill itself
        {100, 104, true},  // a few columns more
        {100, 99, false},  // a shorter fill shows the bar's trough, which the picture does not hold
        {20, 32, true},    // copied from columns 8 to 19, clear of the first 8
        {20, 33, false},   // would reach back into the rounded start
        {0, 4, false},     // nothing to copy from
        {8, 8, true},
    }};
    for (const auto& [kept, width, drawn] : cases)
        EXPECT_EQ(fill_drawn_from(kept, width, 8), drawn) << kept << " " << width;
}

TEST(BreakClock, PulseAndFillShareFrames) {
    const double end = 1'000'000;
    for (double seconds_left : {1, 2, 59, 60}) {
        const double boundary = end - seconds_left * 1000;
        EXPECT_EQ(pulse_at(pulse_elapsed(end, boundary - 1)).next, pulse_elapsed(end, boundary)) << seconds_left;
    }
    const std::array<std::array<double, 3>, 4> cases{
        {{1000, 1000, 1000}, {1000, 1125, 1125}, {1000, 1126, 1000}, {1000, 990, 1000}}};
    for (const auto& [fill, pulse, frame] : cases) EXPECT_EQ(fill_frame_time(fill, pulse), frame);
}

}  // namespace
}  // namespace calmora::ui::break_clock
