#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler/working_hours.hpp"

namespace calmora::scheduler {
namespace {

// A break definition with only its days and its hours set.
model::BreakDefinition definition(std::vector<int> days, std::string start, std::string end) {
    model::BreakDefinition result;
    result.active_days = std::move(days);
    result.start_time = std::move(start);
    result.end_time = std::move(end);
    return result;
}

TEST(SchedulerWorkingHours, WindowsCompareClockTextStartInclusiveEndExclusive) {
    const model::WorkingHours hours{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"};
    const auto whole_week = definition({0, 1, 2, 3, 4, 5, 6}, "00:00", "23:59");
    struct Case {
        system::LocalTime time;
        model::BreakDefinition definition;
        bool inside;
    };
    const std::vector<Case> cases{
        {{3, 9, 0}, whole_week, true},  // the working day's start counts
        {{3, 8, 59}, whole_week, false},
        {{3, 17, 59}, whole_week, true},
        {{3, 18, 0}, whole_week, false},                            // its end does not
        {{0, 12, 0}, whole_week, false},                            // Sunday is no working day
        {{3, 12, 0}, definition({1, 2}, "00:00", "23:59"), false},  // nor a day of the break
        {{3, 12, 0}, definition({3}, "12:00", "12:01"), true},
        {{3, 12, 1}, definition({3}, "12:00", "12:01"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_within_windows(c.time, hours, c.definition), c.inside)
            << c.time.weekday << " " << clock_text(c.time.hour, c.time.minute);

    // A window ending "23:59" leaves its last minute out.
    const model::WorkingHours all_day{{0, 1, 2, 3, 4, 5, 6}, "00:00", "24:00", "UTC"};
    EXPECT_TRUE(is_within_windows({3, 23, 58}, all_day, whole_week));
    EXPECT_FALSE(is_within_windows({3, 23, 59}, all_day, whole_week));
}

TEST(SchedulerWorkingHours, WindowsThatCanNeverMeet) {
    const model::WorkingHours hours{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"};
    EXPECT_TRUE(windows_can_meet(hours, definition({5, 6}, "17:59", "23:00")));
    EXPECT_FALSE(windows_can_meet(hours, definition({0, 6}, "00:00", "23:59")));  // weekend only
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "14:00", "14:00")));     // start not before end
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "18:00", "20:00")));     // after working hours
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "10:00", "")));          // no end
    EXPECT_FALSE(windows_can_meet({{1}, "09:00", "09:00", ""}, definition({1}, "00:00", "23:59")));
}

}  // namespace
}  // namespace calmora::scheduler
