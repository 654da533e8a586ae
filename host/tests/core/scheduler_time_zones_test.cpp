/*
 * Checks how the scheduler works with local time: which zone applies, what weekday, hour and
 * minute an instant has there, and whether such a time lies in both the working hours and a
 * break's window. A zone name goes through a ZoneResolver, local_time turns an instant into a
 * LocalTime, and the window functions hold a LocalTime against working hours and a break
 * definition. The choice of the system zone is tested on made-up sources, while the other zone
 * tests rely on real zone data. The window tests use handwritten times and need no zone at all.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/base/log.hpp"
#include "core/scheduler/time_zones.hpp"
#include "core/scheduler/working_hours.hpp"
#include "scheduler_fixture.hpp"

namespace calmora::scheduler {
namespace {

using testing::instant_in;

TEST(SchedulerTimeZones, SystemZoneComesFromTheFirstSourceThatNamesAZone) {
    // A fixed set takes the place of the zone database, so the expected picks do not depend on
    // what the machine has installed.
    const std::set<std::string> zones{"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC"};
    auto known = [&](const std::string& name) { return zones.count(name) != 0; };
    struct Case {
        const char* why;
        TimezoneSources sources;
        std::string expected;
    };
    // The sources are tried in order and the first that yields a known zone wins. A leading colon
    // and surrounding blanks are dropped, and a link counts by the part after zoneinfo/, so
    // /opt/zones/Berlin yields nothing and the fourth source decides. If every source fails, the
    // result is UTC.
    const std::vector<Case> cases{
        {"TZ with a leading colon", {":Europe/Berlin", "Asia/Tokyo", std::nullopt, std::nullopt}, "Europe/Berlin"},
        {"TZ that names no zone", {"Nowhere/Land", "Asia/Tokyo\n", std::nullopt, std::nullopt}, "Asia/Tokyo"},
        {"empty TZ, /etc/timezone with blanks", {"", "  Asia/Tokyo \n", std::nullopt, std::nullopt}, "Asia/Tokyo"},
        {"localtime link", {std::nullopt, std::nullopt, "/usr/share/zoneinfo/America/New_York", std::nullopt},
         "America/New_York"},
        {"relative link", {std::nullopt, "garbage", "../usr/share/zoneinfo/Europe/Berlin", std::nullopt},
         "Europe/Berlin"},
        {"link outside the database", {std::nullopt, std::nullopt, "/opt/zones/Berlin", "Asia/Tokyo"}, "Asia/Tokyo"},
        {"nothing usable", {":", "", "/etc/other", "/etc/localtime"}, "UTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_system_timezone(c.sources, known), c.expected) << c.why;
}

TEST(SchedulerTimeZones, KnownZonesAreNamesInsideTheDatabase) {
    EXPECT_TRUE(is_known_timezone("Europe/Berlin"));
    EXPECT_TRUE(is_known_timezone("UTC"));
    EXPECT_FALSE(is_known_timezone("Nowhere/Land"));
    EXPECT_FALSE(is_known_timezone(""));
    // A full path is refused even though it may lead to a real zone file; names count only
    // relative to the database.
    EXPECT_FALSE(is_known_timezone("/usr/share/zoneinfo/Europe/Berlin"));
    EXPECT_FALSE(is_known_timezone("../../../etc/passwd"));
    // Whatever zone the machine is set to, the reported name has to pass the same check.
    EXPECT_TRUE(is_known_timezone(system_timezone_name()));
}

TEST(SchedulerTimeZones, ListHoldsZoneNamesOnlySorted) {
    const auto names = list_timezones();
    ASSERT_FALSE(names.empty());
    // The binary searches below are valid only on a sorted list.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* expected : {"Europe/Berlin", "America/New_York", "UTC"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), expected)) << expected;
    for (const auto& name : names) {
        // A dot marks data files that lie beside the zones, such as zone.tab.
        EXPECT_EQ(name.find('.'), std::string::npos) << name;
        // rfind with position 0 returns 0 only when the name starts with the prefix. The posix/
        // and right/ trees repeat the zones, so listing them would show the same place several
        // times.
        EXPECT_NE(name.rfind("posix/", 0), 0u) << name;
        EXPECT_NE(name.rfind("right/", 0), 0u) << name;
    }
}

TEST(SchedulerTimeZones, LocalTimeFollowsTheZoneAcrossDaylightSaving) {
    ZoneResolver resolver;
    struct Case {
        Instant instant;
        const char* zone;
        LocalTime expected;
    };
    // Weekdays count from Sunday as 0. The last two rows catch rounding: 59.999 seconds must not
    // carry over into Sunday 00:00, and half a second before the epoch must stay Wednesday 23:59,
    // where truncating toward zero would give Thursday 00:00.
    const std::vector<Case> cases{
        // 2025-11-02 05:30 UTC is 01:30 EDT; an hour later the clocks have gone back: 01:30 EST.
        {instant_in("UTC", 2025, 11, 2, 5, 30), "America/New_York", {0, 1, 30}},
        {instant_in("UTC", 2025, 11, 2, 6, 30), "America/New_York", {0, 1, 30}},
        {instant_in("UTC", 2025, 11, 2, 6, 30), "Asia/Tokyo", {0, 15, 30}},
        // Saturday 23:59:59.999 in Berlin (winter, UTC+1).
        {instant_in("UTC", 2025, 1, 18, 22, 59, 59.999), "Europe/Berlin", {6, 23, 59}},
        {instant_in("UTC", 1969, 12, 31, 23, 59, 59.5), "UTC", {3, 23, 59}},
    };
    for (const auto& c : cases) {
        const auto time = local_time(c.instant, resolver.resolve(c.zone));
        ASSERT_TRUE(time) << c.instant;
        EXPECT_EQ(time->weekday, c.expected.weekday) << c.instant << " " << c.zone;
        EXPECT_EQ(time->hour, c.expected.hour) << c.instant << " " << c.zone;
        EXPECT_EQ(time->minute, c.expected.minute) << c.instant << " " << c.zone;
    }
    // An instant beyond what can be turned into a date gives an empty result, so callers have to
    // test it before use.
    EXPECT_FALSE(local_time(std::numeric_limits<Instant>::max(), resolver.resolve("UTC")));
}

TEST(SchedulerTimeZones, UnknownZoneFallsBackToTheSystemZoneWithOneWarning) {
    std::vector<std::string> warnings;
    // The sink writes into the local vector, so it has to be taken off before that vector goes out
    // of scope.
    log::set_sink([&](log::Level level, const std::string& text) {
        if (level == log::Level::warning) warnings.push_back(text);
    });
    ZoneResolver resolver;
    const Instant instant = instant_in("UTC", 2025, 6, 1, 12, 0);
    // An empty name stands for the system's zone and gives the hour to compare with; it must not
    // add a warning.
    const auto system = local_time(instant, resolver.resolve(""));
    // The same bad name is looked up three times, yet the check at the end expects a single
    // warning.
    for (int i = 0; i < 3; ++i) {
        const auto fallback = local_time(instant, resolver.resolve("Mars/Olympus"));
        ASSERT_TRUE(system && fallback);
        EXPECT_EQ(fallback->hour, system->hour);
    }
    resolver.resolve("Europe/Berlin");
    log::set_sink({});
    EXPECT_EQ(warnings, std::vector<std::string>{"[Scheduler] Unknown time zone \"Mars/Olympus\", using the system's zone"});
}

// A break definition with only its days and its hours set.
model::BreakDefinition definition(std::vector<int> days, std::string start, std::string end) {
    model::BreakDefinition result;
    result.active_days = std::move(days);
    result.start_time = std::move(start);
    result.end_time = std::move(end);
    return result;
}

TEST(SchedulerWorkingHours, WindowsCompareClockTextStartInclusiveEndExclusive) {
    // Clock text is zero-padded, so string order is time order: "08:59" < "09:00" < "17:59" <
    // "18:00".
    const model::WorkingHours hours{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"};
    const auto whole_week = definition({0, 1, 2, 3, 4, 5, 6}, "00:00", "23:59");
    struct Case {
        LocalTime time;
        model::BreakDefinition definition;
        bool inside;
    };
    const std::vector<Case> cases{
        {{3, 9, 0}, whole_week, true},     // the working day's start counts
        {{3, 8, 59}, whole_week, false},
        {{3, 17, 59}, whole_week, true},
        {{3, 18, 0}, whole_week, false},   // its end does not
        {{0, 12, 0}, whole_week, false},   // Sunday is no working day
        {{3, 12, 0}, definition({1, 2}, "00:00", "23:59"), false},  // nor a day of the break
        {{3, 12, 0}, definition({3}, "12:00", "12:01"), true},
        {{3, 12, 1}, definition({3}, "12:00", "12:01"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_within_windows(c.time, hours, c.definition), c.inside)
            << c.time.weekday << " " << clock_text(c.time.hour, c.time.minute);

    // A window ending "23:59" leaves its last minute out.
    const model::WorkingHours all_day{{0, 1, 2, 3, 4, 5, 6}, "00:00", "24:00", "UTC"};
    // These working hours end at "24:00", which sorts after "23:59", so only the break's own end
    // can shut out 23:59.
    EXPECT_TRUE(is_within_windows({3, 23, 58}, all_day, whole_week));
    EXPECT_FALSE(is_within_windows({3, 23, 59}, all_day, whole_week));
}

TEST(SchedulerWorkingHours, WindowsThatCanNeverMeet) {
    const model::WorkingHours hours{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"};
    // Friday is in both day lists, and 17:59 to 18:00 is one shared minute, which is enough.
    EXPECT_TRUE(windows_can_meet(hours, definition({5, 6}, "17:59", "23:00")));
    EXPECT_FALSE(windows_can_meet(hours, definition({0, 6}, "00:00", "23:59")));   // weekend only
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "14:00", "14:00")));      // start not before end
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "18:00", "20:00")));      // after working hours
    EXPECT_FALSE(windows_can_meet(hours, definition({1}, "10:00", "")));           // no end
    // Here the working hours are the empty window, which even a break lasting all day cannot meet.
    EXPECT_FALSE(windows_can_meet({{1}, "09:00", "09:00", ""}, definition({1}, "00:00", "23:59")));
}

}  // namespace
}  // namespace calmora::scheduler
