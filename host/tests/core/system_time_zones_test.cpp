/*
 * Checks how time zones are found, listed, validated and applied. The picking and parsing
 * functions get literal sources and zone text, so those results do not depend on the machine; the
 * listing, offset and resolver tests read the zone database of the system they run on and need the
 * zones they name to be there. In the resolver tests a name goes through ZoneResolver::resolve,
 * and the zone that comes back goes to local_time together with an instant. Two of these tests
 * also put their own sink into the shared log, count the warnings in it and end by setting an
 * empty one.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/base/log.hpp"
#include "core/system/time_zones.hpp"
#include "scheduler_fixture.hpp"
#include "test_support.hpp"

namespace calmora::system {
namespace {

using scheduler::testing::instant_in;

TEST(TimeZones, SystemZoneComesFromTheFirstSourceThatNamesAZone) {
    // This set stands in for the zone database, so the picks come out the same on a machine with
    // other zones installed.
    const std::set<std::string> zones{"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC"};
    auto known = [&](const std::string& name) { return zones.count(name) != 0; };
    struct Case {
        const char* why;
        TimezoneSources sources;
        std::string expected;
    };
    // The sources are TZ, the text of /etc/timezone, the target of the localtime link and one last
    // name. In the second case known() refuses "Nowhere/Land", so "Asia/Tokyo\n" is taken with its
    // newline trimmed. In the last case a lone colon, an empty text, a link outside zoneinfo and
    // "/etc/localtime" all name no zone, which leaves UTC.
    const std::vector<Case> cases{
        {"TZ with a leading colon", {":Europe/Berlin", "Asia/Tokyo", std::nullopt, std::nullopt}, "Europe/Berlin"},
        {"TZ that names no zone", {"Nowhere/Land", "Asia/Tokyo\n", std::nullopt, std::nullopt}, "Asia/Tokyo"},
        {"empty TZ, /etc/timezone with blanks", {"", "  Asia/Tokyo \n", std::nullopt, std::nullopt}, "Asia/Tokyo"},
        {"localtime link",
         {std::nullopt, std::nullopt, "/usr/share/zoneinfo/America/New_York", std::nullopt},
         "America/New_York"},
        {"relative link",
         {std::nullopt, "garbage", "../usr/share/zoneinfo/Europe/Berlin", std::nullopt},
         "Europe/Berlin"},
        {"link outside the database", {std::nullopt, std::nullopt, "/opt/zones/Berlin", "Asia/Tokyo"}, "Asia/Tokyo"},
        {"nothing usable", {":", "", "/etc/other", "/etc/localtime"}, "UTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_system_timezone(c.sources, known), c.expected) << c.why;
}

TEST(TimeZones, KnownZonesAreNamesInsideTheDatabase) {
    EXPECT_TRUE(is_known_timezone("Europe/Berlin"));
    EXPECT_TRUE(is_known_timezone("UTC"));
    EXPECT_FALSE(is_known_timezone("Nowhere/Land"));
    EXPECT_FALSE(is_known_timezone(""));
    // The file exists on many systems, but a path is not a name: being able to open it is not
    // enough.
    EXPECT_FALSE(is_known_timezone("/usr/share/zoneinfo/Europe/Berlin"));
    EXPECT_FALSE(is_known_timezone("../../../etc/passwd"));
    // Whatever source the system's name came from, it must pass the same check as a name from the
    // settings.
    EXPECT_TRUE(is_known_timezone(system_timezone_name()));
}

TEST(TimeZones, ListHoldsZoneNamesOnlySorted) {
    const auto names = list_timezones();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // binary_search relies on the order checked just above; in an unsorted list it could miss a
    // name that is there.
    for (const char* expected : {"Europe/Berlin", "America/New_York", "UTC"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), expected)) << expected;
    for (const auto& name : names) {
        // A dot marks the database's side files, such as zone.tab, which are no zones.
        EXPECT_EQ(name.find('.'), std::string::npos) << name;
        // rfind from position 0 can match only at the start, so 0 means the name has this prefix.
        // The posix and right trees repeat the zones and would list them again.
        EXPECT_NE(name.rfind("posix/", 0), 0u) << name;
        EXPECT_NE(name.rfind("right/", 0), 0u) << name;
    }
}

TEST(TimeZones, CurrentNamesAreTheDatabasesOwnZonesOfPlacesAndUtc) {
    // The compact tzdata form: Z opens a zone, L gives a target and then its alias, R is a rule.
    // The text also holds a tab after Z, a line that starts with "Zone" instead of a lone Z, and a
    // last Z with neither name nor newline, where a parser could run past the end.
    const std::string tzdata =
        "# version 2025b\n"
        "R E 1981 ma - Mar lastSu 1u 1 S\n"
        "Z Europe/Kyiv 2:2:4 - LMT 1880\n"
        "2 E EE%sT\n"
        "Z Asia/Kolkata 5:53:28 - LMT 1854 Jun 28\n"
        "Z\tAmerica/Argentina/Buenos_Aires -3:53:48 - LMT 1894 O 31\n"
        "Z Etc/GMT-5 5 - +05\n"
        "Z Etc/UTC 0 - UTC\n"
        "Z EST5EDT -5 u E%sT\n"
        "Z Factory 0 - -00\n"
        "Z ../../etc/passwd 0 - X\n"
        "L Asia/Kolkata Asia/Calcutta\n"
        "L Europe/Kyiv Europe/Kiev\n"
        "L Etc/UTC UTC\n"
        "Zone Not/AZoneLine\n"
        "Z";
    // Of the eight Z lines that carry a name, three stay. The Etc/ zones, the names without a
    // slash and the path with dots drop out, and so do the aliases Asia/Calcutta and Europe/Kiev.
    const std::vector<std::string> expected{"America/Argentina/Buenos_Aires", "Asia/Kolkata", "Europe/Kyiv", "UTC"};
    EXPECT_EQ(current_zone_names(tzdata), expected);
    // UTC does not depend on the text, so even an empty database leaves one zone to choose.
    EXPECT_EQ(current_zone_names(""), std::vector<std::string>{"UTC"});
}

TEST(TimeZones, CurrentNamesOfThisSystemLeaveOlderNamesOut) {
    const auto names = list_current_timezones();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* current : {"Asia/Kolkata", "Europe/Kyiv", "America/New_York", "UTC"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), current)) << current;
    // Two aliases, a fixed offset and two names without a place: one of each kind that the parser
    // test above leaves out.
    for (const char* older : {"Asia/Calcutta", "Europe/Kiev", "Etc/GMT-5", "EST5EDT", "Factory"})
        EXPECT_FALSE(std::binary_search(names.begin(), names.end(), older)) << older;
    // An older name stored in the settings is still a zone the scheduler reads, where the system
    // still has it (Debian 13 moved the older names to tzdata-legacy).
    const bool system_has_it = std::filesystem::is_regular_file("/usr/share/zoneinfo/Asia/Calcutta");
    EXPECT_EQ(is_known_timezone("Asia/Calcutta"), system_has_it);
}

TEST(TimeZones, OffsetFromUtcFollowsDaylightSaving) {
    // Two instants half a year apart, so that one zone name has to give two different offsets.
    const Instant winter = instant_in("UTC", 2025, 1, 15, 12, 0);
    const Instant summer = instant_in("UTC", 2025, 7, 15, 12, 0);
    EXPECT_EQ(utc_offset_minutes("Europe/Berlin", winter), 60);
    EXPECT_EQ(utc_offset_minutes("Europe/Berlin", summer), 120);
    EXPECT_EQ(utc_offset_minutes("Asia/Kolkata", summer), 330);
    // St. John's is at -3:30 in winter, so -210 shows that both the sign and the half hour
    // survive.
    EXPECT_EQ(utc_offset_minutes("America/St_Johns", winter), -210);
    EXPECT_EQ(utc_offset_minutes("UTC", summer), 0);
    // An unknown zone gives no value instead of 0, since 0 is the true offset of UTC.
    EXPECT_EQ(utc_offset_minutes("Nowhere/Land", summer), std::nullopt);
    EXPECT_EQ(utc_offset_minutes("../../../etc/passwd", summer), std::nullopt);
}

TEST(TimeZones, LocalTimeFollowsTheZoneAcrossDaylightSaving) {
    ZoneResolver resolver;
    struct Case {
        Instant instant;
        const char* zone;
        LocalTime expected;
    };
    // The expected values are weekday (0 is Sunday), hour and minute. Fractions must round down:
    // rounding 22:59:59.999 up would turn Saturday 23:59 in Berlin into Sunday 00:00. The last
    // case lies half a second before the epoch, where cutting toward zero would give Thursday
    // 00:00 instead of Wednesday 23:59.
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
    // The largest Instant has no calendar date that fits, so the answer is no value rather than a
    // wrapped time.
    EXPECT_FALSE(local_time(std::numeric_limits<Instant>::max(), resolver.resolve("UTC")));
}

TEST(TimeZones, UnknownZoneFallsBackToTheSystemZoneWithOneWarning) {
    std::vector<std::string> warnings;
    log::set_sink([&](log::Level level, const std::string& text) {
        if (level == log::Level::warning) warnings.push_back(text);
    });
    ZoneResolver resolver;
    const Instant instant = instant_in("UTC", 2025, 6, 1, 12, 0);
    // An empty name asks for the system's zone, which makes the reference right whatever zone the
    // machine is set to.
    const auto system = local_time(instant, resolver.resolve(""));
    // The same resolver is asked three times, as on repeated ticks; it has to remember that it has
    // already warned about this name.
    for (int i = 0; i < 3; ++i) {
        const auto fallback = local_time(instant, resolver.resolve("Mars/Olympus"));
        ASSERT_TRUE(system && fallback);
        EXPECT_EQ(fallback->hour, system->hour);
    }
    resolver.resolve("Europe/Berlin");
    // The sink refers to the local vector, so it is taken out before the vector goes.
    log::set_sink({});
    EXPECT_EQ(warnings,
              std::vector<std::string>{"[Scheduler] Unknown time zone \"Mars/Olympus\", using the system's zone"});
}

TEST(TimeZones, ZoneNamesHaveTheDatabasesForm) {
    for (const char* name : {"UTC", "Europe/Berlin", "Etc/GMT+5", "Etc/GMT-14", "America/Argentina/Buenos_Aires",
                             "America/Port-au-Prince"})
        EXPECT_TRUE(is_zone_name(name)) << name;
    // These fail by form alone, even where the path would lead to a real zone file. The explicit
    // length 5 keeps the NUL and the x after "UTC"; read as a C string, that name would pass as
    // UTC.
    const std::string refused[] = {
        "",
        "/usr/share/zoneinfo/UTC",
        "../zoneinfo/UTC",
        "Europe/../Europe/Berlin",
        "./UTC",
        "Europe//Berlin",
        "Europe/",
        "zone.tab",
        "Europe/Berlin ",
        "Europe\\Berlin",
        std::string("UTC\0x", 5),
        std::string(max_zone_name_length + 1, 'A'),
        "Europe/Z\xC3\xBCrich",
    };
    for (const auto& name : refused) EXPECT_FALSE(is_zone_name(name)) << name;
    // The longest allowed name passes although no such zone exists: this checks the form, not the
    // database.
    EXPECT_TRUE(is_zone_name(std::string(max_zone_name_length, 'A')));
}

TEST(TimeZones, HostileZoneNamesFallBackToTheSystemZoneWithOneWarningEach) {
    calmora::testing::TemporaryDirectory directory{"calmora-zones"};
    const std::string fifo = (directory.path() / "zone").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading waits for a writer: a resolver that opened it would never
    // return. A child with an alarm shows it without hanging the tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGALRM ends the child after ten seconds if resolve blocks. _exit leaves without running the
    // exit handlers copied from the test process.
    if (child == 0) {
        ::alarm(10);
        ZoneResolver resolver;
        resolver.resolve(fifo);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by the alarm has not exited normally, so blocking shows up here as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "resolving a FIFO's path blocked";

    std::vector<std::string> warnings;
    log::set_sink([&](log::Level level, const std::string& text) {
        if (level == log::Level::warning) warnings.push_back(text);
    });
    struct Case {
        std::string name;
        // The zone it must be read in, or nothing for the system's zone after one warning.
        const char* zone;
    };
    // The length 12 covers the ten letters of "Asia/Tokyo", a NUL and an x, so a resolver that
    // stopped at the NUL would wrongly find Tokyo.
    const std::vector<Case> cases{
        {"UTC", "UTC"},
        {"Europe/Berlin", "Europe/Berlin"},
        {"Etc/GMT+5", "Etc/GMT+5"},
        {"/usr/share/zoneinfo/Asia/Tokyo", nullptr},
        {"../zoneinfo/Asia/Tokyo", nullptr},
        {"Asia/../Asia/Tokyo", nullptr},
        {fifo, nullptr},
        {"/etc/passwd", nullptr},
        {std::string("Asia/Tokyo\0x", 12), nullptr},
        {std::string(100000, 'A'), nullptr},
        {"Mars/Olympus", nullptr},
    };
    // Instants in summer and winter, so that any two of the zones above differ in one of them.
    const Instant instants[] = {instant_in("UTC", 2025, 1, 15, 12, 0), instant_in("UTC", 2025, 7, 15, 12, 0)};
    for (const auto& c : cases) {
        // Keeps the name of 100,000 characters out of the failure messages.
        const std::string shown = c.name.substr(0, 40);
        warnings.clear();
        // A new resolver for each case has no memory of earlier warnings, so the count below
        // belongs to this name alone.
        ZoneResolver resolver;
        for (int tick = 0; tick < 3; ++tick) {
            const TimeZone zone = resolver.resolve(c.name);
            for (const Instant instant : instants) {
                const auto time = local_time(instant, zone);
                // A named zone is compared with the answer of a fresh resolver, which the lookups
                // under test cannot have influenced. The system's zone is asked of the same
                // resolver with an empty name, and that must not add a warning either.
                const auto expected =
                    local_time(instant, c.zone ? ZoneResolver().resolve(c.zone) : resolver.resolve(""));
                ASSERT_TRUE(time && expected) << shown;
                EXPECT_EQ(time->hour, expected->hour) << shown;
            }
        }
        if (c.zone) {
            EXPECT_TRUE(warnings.empty()) << shown;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << shown << ": one warning, not one per tick";
        EXPECT_EQ(warnings[0].rfind("[Scheduler] Unknown time zone \"", 0), 0u) << warnings[0];
        // For the name of 100,000 characters this holds only if the message cuts it short.
        EXPECT_LT(warnings[0].size(), 200u) << "a long name is not logged whole";
    }
    log::set_sink({});
}

}  // namespace
}  // namespace calmora::system
