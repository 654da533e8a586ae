/*
 * Checks how stored JSON becomes settings, break definitions and schedule state when the stored
 * values are missing, of the wrong type or out of range. Each test feeds a small record to
 * `read_settings`, `read_break` or `ScheduleState::from_json` and compares the fields that come
 * back. A value that cannot be used falls back to a default or to no value, while one that is
 * merely too large or too small is held at a bound. The tests share no state and may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/model/records.hpp"
#include "core/scheduler/schedule_state.hpp"

using calmora::model::DisplayTarget;
using calmora::model::IdleBehavior;
using calmora::model::read_break;
using calmora::model::read_settings;
using nlohmann::json;

TEST(Records, WrongTypedFieldsReadAsAbsent) {
    // All three values are valid JSON of the wrong type: text for a number, a number for a flag, a
    // number for text. Each field falls back on its own, so one bad value does not spoil the rest
    // of the record.
    auto settings = read_settings(json{{"soundVolume", "loud"}, {"idleEnabled", 1}, {"soundType", 3}}, "Europe/Berlin");
    EXPECT_EQ(settings.sound_volume, 50);
    EXPECT_TRUE(settings.idle_enabled);
    EXPECT_EQ(settings.sound_type, "chime");
    EXPECT_EQ(settings.working_hours.timezone, "Europe/Berlin");

    // Bad entries are dropped from `activeDays` one by one instead of discarding the list: "x" is
    // no number and 9 is no weekday, while 2.0 is a whole number and reads as 2. The numeric id
    // and the text interval are not converted, which leaves nothing to schedule by.
    auto definition = read_break(json{{"id", 7}, {"intervalMinutes", "45"}, {"activeDays", {1, "x", 9, 2.0}}});
    EXPECT_FALSE(definition.schedulable());
    EXPECT_EQ(definition.active_days, (std::vector<int>{1, 2}));
}

// The zone passed in belongs to the default hours only. Once a `workingHours` object is stored,
// its missing fields stay empty and are not filled in from that default.
TEST(Records, StoredWorkingHoursReplaceTheDefaultWhole) {
    auto settings = read_settings(json{{"workingHours", {{"startTime", "08:00"}}}}, "Europe/Berlin");
    EXPECT_EQ(settings.working_hours.start_time, "08:00");
    EXPECT_EQ(settings.working_hours.end_time, "");
    EXPECT_TRUE(settings.working_hours.active_days.empty());
    EXPECT_EQ(settings.working_hours.timezone, "");
}

TEST(Records, NonObjectsReadAsDefaults) {
    EXPECT_EQ(read_settings(json::array(), "UTC").display_target, DisplayTarget::primary);
    EXPECT_TRUE(read_break(json("text")).id.empty());
}

TEST(Records, SettingsChoicesAreReadOnceIntoTheirKinds) {
    struct Case {
        json record;
        IdleBehavior idle_behavior;
        DisplayTarget display_target;
    };
    // Choices match by exact text, so "Pause" is not "pause". An unknown text and a missing value
    // part ways for idle behaviour: the first gives `start_anyway`, the second `postpone`.
    const std::vector<Case> cases{
        {json::object(), IdleBehavior::postpone, DisplayTarget::primary},
        {{{"idleBehavior", "pause"}, {"displayTarget", "all"}}, IdleBehavior::pause, DisplayTarget::all},
        {{{"idleBehavior", "postpone"}, {"displayTarget", "selected"}},
         IdleBehavior::postpone,
         DisplayTarget::selected},
        {{{"idleBehavior", "continue"}, {"displayTarget", "primary"}},
         IdleBehavior::start_anyway,
         DisplayTarget::primary},
        // Another text is the last choice of each; another type reads as absent, so the default.
        {{{"idleBehavior", "Pause"}, {"displayTarget", "everywhere"}},
         IdleBehavior::start_anyway,
         DisplayTarget::primary},
        {{{"idleBehavior", ""}, {"displayTarget", ""}}, IdleBehavior::start_anyway, DisplayTarget::primary},
        {{{"idleBehavior", 1}, {"displayTarget", true}}, IdleBehavior::postpone, DisplayTarget::primary},
    };
    for (const auto& c : cases) {
        const auto settings = read_settings(c.record, "UTC");
        EXPECT_EQ(settings.idle_behavior, c.idle_behavior) << c.record.dump();
        EXPECT_EQ(settings.display_target, c.display_target) << c.record.dump();
    }
}

// Stored numbers that no field can hold read as absent, never wrapped into other numbers.
TEST(Records, NumbersBeyondTheirRangeReadAsAbsent) {
    // 18446744073709551615 is 2^64 - 1 and would turn into -1 in a signed 64-bit field;
    // 9223372036854775808 is one more than such a field holds. The duration is exactly the largest
    // signed value, so it is read and then capped.
    const json huge = json::parse(R"({"soundVolume": 18446744073709551615, "idleThresholdMinutes": 9223372036854775808,
                                      "intervalMinutes": 18446744073709551615, "durationSeconds": 9223372036854775807})");
    auto settings = read_settings(huge, "UTC");
    EXPECT_EQ(settings.sound_volume, 50);
    EXPECT_EQ(settings.idle_threshold_minutes, 5);
    auto definition = read_break(huge);
    EXPECT_FALSE(definition.interval_minutes);
    EXPECT_EQ(definition.duration_seconds, calmora::model::max_break_duration_seconds)
        << "read whole, then held at a day";

    const auto state = calmora::scheduler::ScheduleState::from_json(json::parse(R"({"nextTriggerTimes": {
        "wrapped": 9226872036854775807, "largest": 9223372036854775807, "smallest": -9223372036854775808,
        "past": 9.5e15, "last": 8999999999999999, "first": -8999999999999999}})"));
    // Comparing the whole map shows that an out-of-range entry is left out altogether, not kept
    // under its name with a substitute time.
    const std::map<std::string, calmora::Instant> in_range{{"last", 8999999999999999}, {"first", -8999999999999999}};
    EXPECT_EQ(state.next_trigger_times, in_range);
}

// However long a stored break or its lock, it covers the screen for a day at most, and its lock
// never outlasts it: not from its definition, not from a session stored before a restart.
TEST(Records, ABreakLastsADayAtMostAndIsLockedNoLongerThanItLasts) {
    constexpr std::int64_t day = 24 * 60 * 60;
    struct Case {
        json record;
        std::optional<std::int64_t> duration, skip_lock;
    };
    // The lock comes out as the smaller of the stored lock and the duration, with a missing or
    // negative duration counting as 0: 600 against 120 gives 120, and 60 against -3 gives 0. A
    // negative lock is already the smaller and passes through, and a missing lock stays missing.
    const std::vector<Case> cases{
        {{{"durationSeconds", 1e12}, {"skipAfterSeconds", 1e12}}, day, day},
        {{{"durationSeconds", day + 1}, {"skipAfterSeconds", day}}, day, day},
        {{{"durationSeconds", day}, {"skipAfterSeconds", day + 1}}, day, day},
        {{{"durationSeconds", 120}, {"skipAfterSeconds", 600}}, 120, 120},
        {{{"durationSeconds", 120}, {"skipAfterSeconds", 30}}, 120, 30},
        {{{"durationSeconds", 120}, {"skipAfterSeconds", 0}}, 120, 0},
        {{{"durationSeconds", 120}, {"skipAfterSeconds", -5}}, 120, -5},
        {{{"durationSeconds", -3}, {"skipAfterSeconds", 60}}, -3, 0},
        {{{"skipAfterSeconds", 60}}, std::nullopt, 0},
        {{{"durationSeconds", 120}}, 120, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto definition = read_break(c.record);
        EXPECT_EQ(definition.duration_seconds, c.duration) << c.record.dump();
        EXPECT_EQ(definition.skip_after_seconds, c.skip_lock) << c.record.dump();
    }

    EXPECT_EQ(read_settings(json{{"defaultSkipLockDuration", 1e12}}, "UTC").default_skip_lock_duration, day);
    EXPECT_EQ(read_settings(json{{"defaultSkipLockDuration", 90}}, "UTC").default_skip_lock_duration, 90);

    using calmora::scheduler::ScheduleState;
    // Session times are instants in milliseconds, unlike the seconds of a definition, hence `day *
    // 1000` below. The cap counts from `startedAt`, so the latest possible end here is 1000 +
    // 86400000 = 86401000.
    const auto stored = [](double ends_at, double skip_allowed_at) {
        return ScheduleState::from_json(
            {{"activeBreakSession",
              {{"breakId", "w"}, {"startedAt", 1000}, {"endsAt", ends_at}, {"skipAllowedAt", skip_allowed_at}}}});
    };
    const auto endless = stored(1e15, 2e15).active_break_session;
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->ends_at, 1000 + day * 1000);
    EXPECT_EQ(endless->skip_allowed_at, 1000 + day * 1000);
    const auto usual = stored(121000, 31000).active_break_session;
    ASSERT_TRUE(usual);
    EXPECT_EQ(usual->ends_at, 121000);
    EXPECT_EQ(usual->skip_allowed_at, 31000);
    // The end is within a day and stays; only the lock, stored past it, is pulled back to the end.
    EXPECT_EQ(stored(121000, 500000).active_break_session->skip_allowed_at, 121000);
}

TEST(Records, TheLongestHoldReadsWithinItsBounds) {
    // Numbers are held between 1 and 240, so 999 gives 240 and 0 gives 1. Text is not a number out
    // of bounds but an absent value, so "60" gives the default of 30.
    const std::vector<std::pair<json, std::int64_t>> cases{
        {json::object(), 30}, {45, 45}, {1, 1}, {240, 240}, {999, 240}, {0, 1}, {-5, 1}, {"60", 30},
    };
    for (const auto& [stored, read] : cases) {
        json record = json::object();
        // An object in the first column marks the case with no stored value, so the key is left
        // out of the record.
        if (!stored.is_object()) record["longestHoldMinutes"] = stored;
        EXPECT_EQ(read_settings(record, "UTC").longest_hold_minutes, read) << record.dump();
    }
}
