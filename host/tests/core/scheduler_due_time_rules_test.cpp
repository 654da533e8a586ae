// The due-time rules as plain functions: no clock, store or timers, one row per case.

#include <limits>

#include "scheduler_fixture.hpp"

#include "core/scheduler/due_times.hpp"

namespace calmora::scheduler::testing {
namespace {

// Instants count milliseconds.
constexpr Instant minute = 60000;

// Overrides go through `read_break` like a stored record, so a case can pass a value of the wrong
// type and get the definition the application would get from it.
model::BreakDefinition water(json overrides = json::object()) {
    return model::read_break(make_break("water", 60, std::move(overrides)));
}

// Days are numbered from Sunday as 0, so 1 to 5 is Monday to Friday. The start time is inside the
// hours and the end time is outside them.
model::WorkingHours office_hours() { return model::WorkingHours{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"}; }

// 15 January 2025 is a Wednesday.
Instant wednesday(int hour, int minute_of_hour) { return instant_in("UTC", 2025, 1, 15, hour, minute_of_hour); }

// `is_scheduled` and `first_due_time` must agree: a break has a first due time exactly when it
// counts as scheduled. The first due time is plainly one interval from now and takes no working
// hours into account.
TEST(SchedulerDueTimeRules, OnlyEnabledBreaksWithAnIdAndAUsableIntervalAreScheduled) {
    struct Case {
        const char* name;
        json overrides;
        std::optional<Instant> first_due;
    };
    const Instant now = wednesday(10, 0);
    // The last interval fits a 64-bit field as minutes, but multiplied by 60000 it would overflow,
    // so it has to be refused before the multiplication. The fractional one is refused too, not
    // rounded to 1 or 2.
    const std::vector<Case> cases{
        {"enabled, hourly", json::object(), now + 60 * minute},
        {"disabled", {{"enabled", false}}, std::nullopt},
        {"no id", {{"id", 7}}, std::nullopt},
        {"empty id", {{"id", ""}}, std::nullopt},
        {"no interval", {{"intervalMinutes", nullptr}}, std::nullopt},
        {"zero interval", {{"intervalMinutes", 0}}, std::nullopt},
        {"negative interval", {{"intervalMinutes", -5}}, std::nullopt},
        {"fractional interval", {{"intervalMinutes", 1.5}}, std::nullopt},
        {"interval too large to count in milliseconds",
         {{"intervalMinutes", std::numeric_limits<std::int64_t>::max() / 1000}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto definition = water(c.overrides);
        EXPECT_EQ(is_scheduled(definition), c.first_due.has_value());
        EXPECT_EQ(first_due_time(definition, now), c.first_due);
    }
    // A first due time past the range of instants is none rather than a wrapped one.
    EXPECT_EQ(first_due_time(water(), std::numeric_limits<Instant>::max() - minute), std::nullopt);
}

// A stored time still ahead is the starting point; one that is missing or already reached is
// replaced by now plus one interval. From there whole intervals are added until the time falls
// inside both the working hours and the break's own hours and days. If no step can get there, the
// result is none.
TEST(SchedulerDueTimeRules, NextDueTimeKeepsAFutureTimeAndStepsWholeIntervalsIntoTheHours) {
    struct Case {
        const char* name;
        json overrides;
        std::optional<Instant> stored;
        Instant now;
        std::optional<Instant> expected;
    };
    system::ZoneResolver zones;
    const system::TimeZone utc = zones.resolve("UTC");
    // With an hourly break, 08:45 is before opening and one step gives 09:45, not 09:00. Friday
    // 18:30 takes 63 steps to reach Monday 09:30. A passed 09:30 seen at 10:00 gives 11:00,
    // because an overdue time restarts from now and drops its old grid. A daily interval from
    // 20:00 lands on 20:00 every day, so the search has to give up instead of running on.
    const std::vector<Case> cases{
        {"stored time ahead and inside the hours", json::object(), wednesday(10, 20), wednesday(10, 0),
         wednesday(10, 20)},
        {"no stored time counts as overdue", json::object(), std::nullopt, wednesday(10, 0), wednesday(11, 0)},
        {"stored time reached: one interval from now", json::object(), wednesday(10, 0), wednesday(10, 0),
         wednesday(11, 0)},
        {"stored time passed: one interval from now", json::object(), wednesday(9, 30), wednesday(10, 0),
         wednesday(11, 0)},
        {"the end of the hours is outside them", json::object(), wednesday(18, 0), wednesday(10, 0),
         instant_in("UTC", 2025, 1, 16, 9, 0)},
        {"steps keep the stored time's grid", json::object(), wednesday(8, 45), wednesday(8, 0), wednesday(9, 45)},
        {"Friday evening steps over the weekend", json::object(), instant_in("UTC", 2025, 1, 17, 18, 30),
         wednesday(10, 0), instant_in("UTC", 2025, 1, 20, 9, 30)},
        {"the break's own hours narrow the working hours",
         {{"startTime", "14:00"}},
         wednesday(10, 0),
         wednesday(9, 0),
         wednesday(14, 0)},
        {"the break's own days narrow the working days",
         {{"activeDays", {4}}},
         wednesday(10, 0),
         wednesday(9, 0),
         instant_in("UTC", 2025, 1, 16, 9, 0)},
        {"no shared day", {{"activeDays", {0, 6}}}, wednesday(10, 0), wednesday(9, 0), std::nullopt},
        {"hours that never meet",
         {{"startTime", "19:00"}, {"endTime", "20:00"}},
         wednesday(10, 0),
         wednesday(9, 0),
         std::nullopt},
        {"a grid that never lands inside the hours",
         {{"intervalMinutes", 1440}},
         wednesday(20, 0),
         wednesday(10, 0),
         std::nullopt},
        {"steps past the range of instants", json::object(), std::numeric_limits<Instant>::max() - minute,
         wednesday(10, 0), std::nullopt},
        {"disabled", {{"enabled", false}}, wednesday(10, 20), wednesday(10, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_due_time(water(c.overrides), c.stored, c.now, office_hours(), utc), c.expected);
    }
}

TEST(SchedulerDueTimeRules, WorkingHoursAreReadInTheirZone) {
    struct Case {
        const char* zone;
        Instant instant;
        bool inside;
    };
    system::ZoneResolver zones;
    // 17:59 and 18:00 pin the closing edge, and 08:59 the minute before opening. 09:30 UTC is
    // 18:30 in Tokyo and so past closing. The largest instant must simply answer false, though it
    // lies far beyond any ordinary calendar date.
    const std::vector<Case> cases{
        {"UTC", wednesday(17, 59), true},
        {"UTC", wednesday(18, 0), false},
        {"UTC", wednesday(8, 59), false},
        // 08:30 UTC is 09:30 in Berlin in winter, 17:30 in Tokyo.
        {"Europe/Berlin", wednesday(8, 30), true},
        {"Asia/Tokyo", wednesday(8, 30), true},
        {"Asia/Tokyo", wednesday(9, 30), false},
        {"UTC", std::numeric_limits<Instant>::max(), false},
    };
    for (const auto& c : cases) {
        // These cases have no names, so the zone and the instant identify a failing one.
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.instant));
        EXPECT_EQ(is_within_working_hours(c.instant, water(), office_hours(), zones.resolve(c.zone)), c.inside);
    }
}

// A break that came due while another was on screen: covered by it, after it, or (after a
// follow-on) a fresh interval. `water` lasts 120 s; the shown break ran from 10:00.
TEST(SchedulerDueTimeRules, ABreakDueDuringAnotherIsCoveredOrFollowsOnceAndThenStartsAfresh) {
    const Instant shown_from = wednesday(10, 0);
    constexpr Instant second = 1000;
    struct Case {
        const char* name;
        Instant due;
        Instant shown_until;
        // True when the shown break was itself a follow-on. It rules out a second follow-on, so
        // breaks cannot chain one after another, but it does not prevent covering.
        bool shown_follows;
        TieOutcome::Kind kind;
        // None for `fresh`: that outcome carries no due time of its own.
        std::optional<Instant> next;
    };
    // Cover is counted from the later of the due time and the start of the shown break, and must
    // reach the full 120 s. Due at 60 s and shown until 180 s is exactly enough, and the next time
    // is one interval after that later moment. Shown for only 119 s is one short, so the break
    // follows 30 s after the other ends, at 149 s. Covering is decided first, which is why the
    // third case is covered although the shown break was a follow-on.
    const Case cases[] = {
        {"due with it, covered for its whole length", shown_from, shown_from + 120 * second, false,
         TieOutcome::Kind::covered, shown_from + 60 * minute},
        {"due before it began counts from its start", shown_from - 5 * second, shown_from + 300 * second, false,
         TieOutcome::Kind::covered, shown_from + 60 * minute},
        {"covered after a follow-on too", shown_from, shown_from + 300 * second, true, TieOutcome::Kind::covered,
         shown_from + 60 * minute},
        {"due in the middle, covered as long as it lasts", shown_from + 60 * second, shown_from + 180 * second, false,
         TieOutcome::Kind::covered, shown_from + 60 * second + 60 * minute},
        {"the shown break was skipped too soon", shown_from, shown_from + 119 * second, false,
         TieOutcome::Kind::follows, shown_from + 149 * second},
        {"due near the end follows it", shown_from + 100 * second, shown_from + 120 * second, false,
         TieOutcome::Kind::follows, shown_from + 150 * second},
        {"no follow-on after a follow-on", shown_from, shown_from + 60 * second, true, TieOutcome::Kind::fresh,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const TieOutcome outcome = settle_tie(water(), c.due, shown_from, c.shown_until, c.shown_follows);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.due, c.next) << c.name;
    }
}

}  // namespace
}  // namespace calmora::scheduler::testing
