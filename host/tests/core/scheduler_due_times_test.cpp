#include "scheduler_fixture.hpp"

#include "core/scheduler/due_times.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerDueTimes : public SchedulerTest {};

json office_hours(const char* zone) {
    return json{{"activeDays", {1, 2, 3, 4, 5}}, {"startTime", "09:00"}, {"endTime", "18:00"}, {"timezone", zone}};
}

TEST_F(SchedulerDueTimes, BreakAddedDuringWorkingHoursIsDueOneIntervalLater) {
    settings->update({{"workingHours", office_hours("Europe/Berlin")}});
    set_breaks(json::array({make_break("later", 600)}));
    clock.set(instant_in("Europe/Berlin", 2025, 1, 15, 10, 0));  // a Wednesday
    start();

    breaks->add(make_break("water", 45));

    const Instant expected = instant_in("Europe/Berlin", 2025, 1, 15, 10, 45);
    EXPECT_EQ(next_id(), "water");
    EXPECT_EQ(next_at(), expected);
    EXPECT_EQ(scheduler->status().remaining_seconds(), 2700.0);
    EXPECT_EQ(stored_state()["nextTriggerTimes"]["water"], expected);
}

// The grid of a break is absolute time: whole intervals from its last start. Across a weekend
// with a clock change the first step inside Monday's hours is an hour's worth of grid away from
// where it would be without one.
TEST_F(SchedulerDueTimes, BreakShownFridayAfternoonComesBackOnMondaysGrid) {
    struct Case {
        const char* zone;
        int friday_month, friday_day;
        int monday_month, monday_day, monday_hour, monday_minute;
    };
    const std::vector<Case> cases{
        {"America/New_York", 1, 10, 1, 13, 9, 15},  // no clock change
        {"America/New_York", 10, 31, 11, 3, 9, 0},  // clocks go back on Sunday 2 November
        {"Europe/Berlin", 10, 24, 10, 27, 9, 0},    // clocks go back on Sunday 26 October
        {"Europe/Berlin", 3, 28, 3, 31, 9, 30},     // clocks go forward on Sunday 30 March
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.friday_month) + "/" + std::to_string(c.friday_day));
        settings->update({{"workingHours", office_hours(c.zone)}});
        clock.set(instant_in(c.zone, 2025, c.friday_month, c.friday_day, 17, 29, 59));
        start_with_first_break_due(json::array({make_break("water", 45, {{"endTime", "23:59"}})}));
        ASSERT_EQ(window_service.created.size(), 1u);
        EXPECT_EQ(scheduler->state().active_break_session->started_at,
                  instant_in(c.zone, 2025, c.friday_month, c.friday_day, 17, 30));

        run_for(60 * second);
        window_service.destroy("break_window_0");

        EXPECT_EQ(next_at(), instant_in(c.zone, 2025, c.monday_month, c.monday_day, c.monday_hour, c.monday_minute));
        EXPECT_EQ(stored_state()["nextTriggerTimes"]["water"], *next_at());
    }
}

TEST_F(SchedulerDueTimes, BreaksThatCanNeverBePlacedKeepTheirEntries) {
    settings->update({{"workingHours", office_hours("UTC")}});
    const Instant kept = clock.now() - 3 * 3600 * second;
    const Instant tuesday = instant_in("UTC", 2025, 1, 14, 12, 0);
    const json inverted = make_break("inverted", 30, {{"startTime", "14:00"}, {"endTime", "14:00"}});
    const json weekend = make_break("weekend", 30, {{"activeDays", {0, 6}}});
    // Weekly on a Tuesday grid, but allowed only on Mondays: no step ever lands inside.
    const json weekly = make_break("weekly", 7 * 24 * 60, {{"activeDays", {1}}});
    const json disabled = make_break("disabled", 30, {{"enabled", false}});
    const json good = make_break("good", 45);

    struct Case {
        const char* why;
        json list;
        std::string next;
    };
    const std::vector<Case> cases{
        {"one placeable among them", json::array({inverted, weekend, weekly, disabled, good}), "good"},
        {"none placeable", json::array({inverted, weekend, weekly, disabled}), ""},
        {"empty list of enabled", json::array({disabled}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        set_breaks(c.list);
        set_stored_state(
            {{"nextTriggerTimes", {{"inverted", kept}, {"weekend", kept}, {"weekly", tuesday}, {"disabled", kept}}}});
        restart();

        EXPECT_EQ(next_id(), c.next);
        EXPECT_EQ(next_at().has_value(), !c.next.empty());
        EXPECT_EQ(scheduler->status().remaining_seconds().has_value(), !c.next.empty());
        const json times = stored_state()["nextTriggerTimes"];
        EXPECT_EQ(times["inverted"], kept);
        EXPECT_EQ(times["weekend"], kept);
        EXPECT_EQ(times["weekly"], tuesday);
        EXPECT_EQ(times["disabled"], kept);
    }
}

TEST_F(SchedulerDueTimes, EqualDueTimesGoToTheEarlierBreakAndTheOtherFollowsIt) {
    set_breaks(json::array({make_break("first", 45), make_break("second", 45)}));
    start();
    const Instant due = clock.now() + 45 * minute;
    EXPECT_EQ(entry("first"), due);
    EXPECT_EQ(entry("second"), due);
    EXPECT_EQ(next_id(), "first");

    run_until(due);
    ASSERT_EQ(scheduler->status().active_break()["id"], "first");
    run_for(60 * second);
    const Instant closed_at = clock.now();
    window_service.destroy("break_window_0");

    // Skipped after a minute, the first did not cover the second's two minutes: the second
    // comes half a minute after it rather than losing its turn.
    EXPECT_EQ(entry("first"), due + 45 * minute);
    EXPECT_EQ(entry("second"), closed_at + 30 * second);
    EXPECT_EQ(next_id(), "second");
}

TEST_F(SchedulerDueTimes, RenamingKeepsTheCountdownChangingTheIntervalRestartsIt) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    const Instant started = clock.now();
    run_for(10 * minute);

    breaks->update("water", {{"name", "Tea"}});
    EXPECT_EQ(entry("water"), started + 45 * minute);
    EXPECT_EQ(scheduler->status().next_break()["name"], "Tea");

    breaks->update("water", {{"intervalMinutes", 30}});
    EXPECT_EQ(entry("water"), started + 40 * minute);
    EXPECT_EQ(next_at(), started + 40 * minute);
}

TEST_F(SchedulerDueTimes, OverdueBreaksAfterDowntimeStartAFreshIntervalOrTheirFirstGridStepInside) {
    const Instant now = clock.now();  // Wednesday 10:00 UTC
    set_breaks(json::array({make_break("water", 45), make_break("walk", 30, {{"startTime", "11:00"}})}));
    set_stored_state({{"nextTriggerTimes", {{"water", now - 3 * 3600 * second}, {"walk", now - 2 * 3600 * second}}}});
    start();

    EXPECT_EQ(entry("water"), now + 45 * minute);
    EXPECT_EQ(entry("walk"), instant_in("UTC", 2025, 1, 15, 11, 0));
    EXPECT_EQ(next_id(), "water");
}

TEST_F(SchedulerDueTimes, ClockSetBackDelaysEveryBreakByAsMuch) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    const Instant due = entry("water");

    clock.set(clock.now() - 3600 * second);
    run_for(second);

    EXPECT_EQ(entry("water"), due);
    EXPECT_EQ(scheduler->status().remaining_seconds(), 45 * 60 + 3600 - 1);
}

// A laptop closed at 17:40 with a break due at 17:45, opened the next morning: the break does not
// start before the working hours; its time is computed afresh as at any other moment.
TEST_F(SchedulerDueTimes, ABreakFoundDueOutsideItsHoursAfterASleepIsRescheduled) {
    struct Case {
        const char* why;
        int wake_hour, wake_minute;
        bool starts;
        Instant earliest;  // of the new due time
    };
    const std::vector<Case> cases{
        {"woken before the working hours", 7, 30, false, instant_in("UTC", 2025, 1, 16, 9, 0)},
        {"woken inside them: the overdue break starts at once", 10, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Counted as time away, the night's sleep would have taken the break.
        settings->update({{"workingHours", office_hours("UTC")}, {"countAwayAsBreak", false}});
        clock.set(instant_in("UTC", 2025, 1, 15, 17, 0));
        set_breaks(json::array({make_break("water", 45)}));
        set_stored_state({{"nextTriggerTimes", {{"water", instant_in("UTC", 2025, 1, 15, 17, 45)}}}});
        restart();
        audio.plays = 0;
        logged.clear();
        run_until(instant_in("UTC", 2025, 1, 15, 17, 40));

        // The machine sleeps: no tick runs while the wall clock moves on.
        clock.set(instant_in("UTC", 2025, 1, 16, c.wake_hour, c.wake_minute));
        run_for(second);

        EXPECT_EQ(count_logged("[Scheduler] Triggering break: water name"), c.starts ? 1 : 0);
        EXPECT_EQ(audio.plays, c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_EQ(count_logged("[Scheduler] water name came due outside its hours after a sleep or a clock "
                                   "change. Rescheduling it."),
                      1);
            EXPECT_GE(entry("water"), c.earliest);
            EXPECT_LE(entry("water"), c.earliest + second);  // the first tick after waking
            EXPECT_EQ(next_at(), entry("water"));
            EXPECT_EQ(stored_state()["nextTriggerTimes"]["water"], entry("water"));
            run_until(entry("water"));
            EXPECT_EQ(count_logged("[Scheduler] Triggering break: water name"), 1);
        }
        if (!scheduler->status().active_break().is_null()) window_service.destroy("break_window_0");
    }
}

// A sleep too short for the ticks to show it: the system's own word decides.
TEST_F(SchedulerDueTimes, TheSystemsSleepSignalAlsoHoldsBackABreakDueOutsideItsHours) {
    for (const bool signalled : {true, false}) {
        SCOPED_TRACE(signalled ? "sleep announced" : "no word of the sleep");
        settings->update({{"workingHours", office_hours("UTC")}});
        clock.set(instant_in("UTC", 2025, 1, 15, 17, 59));
        set_breaks(json::array({make_break("water", 45)}));
        set_stored_state({{"nextTriggerTimes", {{"water", instant_in("UTC", 2025, 1, 15, 17, 59, 59)}}}});
        restart();
        audio.plays = 0;
        run_until(instant_in("UTC", 2025, 1, 15, 17, 59, 57));

        if (signalled) scheduler->system_sleep_changed(true);
        clock.set(clock.now() + 3500);
        if (signalled) scheduler->system_sleep_changed(false);
        run_for(second);

        // Without a word of it, a break a few seconds late starts, as it always has.
        EXPECT_EQ(audio.plays, signalled ? 0 : 1);
        if (signalled) {
            EXPECT_GE(entry("water"), instant_in("UTC", 2025, 1, 16, 9, 0));
        }
        if (!scheduler->status().active_break().is_null()) window_service.destroy("break_window_0");
    }
}

TEST_F(SchedulerDueTimes, ChangingTheZoneMovesDueTimesIntoTheNewZonesHoursAtOnce) {
    settings->update({{"workingHours", office_hours("UTC")}});
    clock.set(instant_in("UTC", 2025, 1, 15, 17, 0));
    set_breaks(json::array({make_break("water", 45)}));
    start();
    EXPECT_EQ(next_at(), instant_in("UTC", 2025, 1, 15, 17, 45));

    const auto water = model::read_break(breaks->breaks()[0]);
    system::ZoneResolver zones;
    const auto inside_hours = [&](Instant instant) {
        const model::WorkingHours hours = settings->typed().working_hours;
        return is_within_working_hours(instant, water, hours, zones.resolve(hours.timezone));
    };
    EXPECT_TRUE(inside_hours(instant_in("UTC", 2025, 1, 15, 17, 45)));

    // 17:45 UTC is 02:45 in Tokyo; the first 45-minute step inside 09:00–18:00 there is 09:30.
    settings->update({{"workingHours", office_hours("Asia/Tokyo")}});
    EXPECT_FALSE(inside_hours(instant_in("UTC", 2025, 1, 15, 17, 45)));
    EXPECT_EQ(next_at(), instant_in("Asia/Tokyo", 2025, 1, 16, 9, 30));
}

TEST_F(SchedulerDueTimes, StoredStateOfTheWrongShapeReadsAsAbsent) {
    const std::vector<json> stored{
        "text",
        42,
        json::array({1, 2}),
        {{"nextTriggerTimes", "soon"}, {"activeBreakSession", "now"}},
        {{"nextTriggerTimes", {{"water", "soon"}, {"tea", true}}}, {"activeBreakSession", json::array()}},
        {{"nextTriggerTimes", {{"water", nullptr}}},
         {"activeBreakSession", {{"breakId", 5}, {"startedAt", 1}, {"endsAt", 2}, {"skipAllowedAt", 3}}}},
        {{"activeBreakSession", {{"breakId", "water"}, {"startedAt", 1}, {"endsAt", "later"}, {"skipAllowedAt", 3}}}},
    };
    set_breaks(json::array({make_break("water", 45)}));
    for (const auto& value : stored) {
        SCOPED_TRACE(value.dump());
        set_stored_state(value);
        restart();
        EXPECT_EQ(entry("water"), clock.now() + 45 * minute);
        EXPECT_FALSE(scheduler->state().active_break_session);
        window_service.created.clear();
        run_for(second);
        EXPECT_TRUE(window_service.created.empty());
    }

    // A due time written as a fractional number is still a due time.
    const Instant due = clock.now() + 10 * minute;
    set_stored_state({{"nextTriggerTimes", {{"water", static_cast<double>(due) + 0.4}}}});
    restart();
    EXPECT_EQ(entry("water"), due);
}

}  // namespace
}  // namespace calmora::scheduler::testing
