// Breaks that follow the person: time away counted as a break, breaks held by calls and
// full-screen work, and the snooze of the notice.

#include <algorithm>

#include "core/scheduler/due_times.hpp"
#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

// Instants count milliseconds, so both constants do too. The plain TEST cases below and their
// tables do not derive from SchedulerTest, so they cannot reach its protected `second` and
// `minute`.
constexpr Instant second_ms = 1000;
constexpr Instant minute_ms = 60 * second_ms;

// The rule compares the absence in milliseconds with the duration in seconds. 180 s is 180,000 ms,
// so three minutes away just suffices and 179,999 ms does not. A null duration is met by one
// second away, yet an absence of zero counts for nothing, even against a duration of zero. A
// disabled break is not counted however long the absence.
TEST(SchedulerFollowRules, AnAbsenceCountsForEveryBreakNoLongerThanIt) {
    struct Case {
        const char* name;
        json overrides;
        Instant away;
        bool counts;
    };
    const std::vector<Case> cases{
        {"a one-minute break, three minutes away", {{"durationSeconds", 60}}, 3 * minute_ms, true},
        {"a five-minute break, three minutes away", {{"durationSeconds", 300}}, 3 * minute_ms, false},
        {"exactly as long", {{"durationSeconds", 180}}, 3 * minute_ms, true},
        {"a millisecond short", {{"durationSeconds", 180}}, 3 * minute_ms - 1, false},
        {"no duration", {{"durationSeconds", nullptr}}, second_ms, true},
        {"no time away at all", {{"durationSeconds", 0}}, 0, false},
        {"disabled", {{"durationSeconds", 60}, {"enabled", false}}, 3 * minute_ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(absence_counts_as_break(model::read_break(make_break("water", 45, c.overrides)), c.away), c.counts);
    }
}

// The due time is the return plus one interval, then further whole intervals until a step lands
// inside the working hours. From 17:30 the hourly steps are 18:30, 19:30 and so on through the
// night. 08:30 on Thursday is still too early, which leaves 09:30.
TEST(SchedulerFollowRules, ACountedBreakIsDueOneIntervalAfterTheReturnInsideTheHours) {
    const model::WorkingHours office{{1, 2, 3, 4, 5}, "09:00", "18:00", "UTC"};
    const system::TimeZone zone = system::ZoneResolver().resolve("UTC");
    // make_break leaves the break open all day on every day, so only the office hours can push a
    // step away.
    const auto hourly = model::read_break(make_break("water", 60));
    struct Case {
        const char* name;
        Instant returned_at;
        std::optional<Instant> due;
    };
    const std::vector<Case> cases{
        {"back in the morning", instant_in("UTC", 2025, 1, 15, 10, 0), instant_in("UTC", 2025, 1, 15, 11, 0)},
        // 17:30 + 1 h is after hours: whole intervals on, into Thursday's hours.
        {"back late", instant_in("UTC", 2025, 1, 15, 17, 30), instant_in("UTC", 2025, 1, 16, 9, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(due_time_after_absence(hourly, c.returned_at, office, zone), c.due);
    }
}

// A hold is judged by two limits, and the earlier one wins: ten seconds after the busy spell
// ended, and the longest hold measured from the start. Both limits are exclusive, so a hold is
// over at exactly 10 s and at exactly 30 minutes. A spell that ended at 29:59 would have its ten
// seconds until 30:09, but the longest hold cuts it off at 30:00.
TEST(SchedulerFollowRules, AHoldLastsUntilTenSecondsAfterItEndsAndNeverPastTheLongest) {
    const Instant longest = 30 * minute_ms;
    struct Case {
        const char* name;
        // The first value is when the hold began. The second is when the busy spell ended, and it
        // is empty while the spell goes on.
        Hold hold;
        Instant now;
        bool lasts;
    };
    const std::vector<Case> cases{
        {"busy", {0, std::nullopt}, 5 * minute_ms, true},
        {"ended 9 s ago", {0, 5 * minute_ms}, 5 * minute_ms + 9 * second_ms, true},
        {"ended 10 s ago", {0, 5 * minute_ms}, 5 * minute_ms + 10 * second_ms, false},
        {"still busy at the longest hold", {0, std::nullopt}, longest, false},
        {"still busy just before it", {0, std::nullopt}, longest - 1, true},
        {"ended just before the longest hold", {0, longest - second_ms}, longest, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hold_lasts(c.hold, c.now, longest), c.lasts);
    }
    // Zero elapsed time is not less than a limit of zero, so the hold is over at the very instant
    // it begins.
    EXPECT_FALSE(hold_lasts({0, std::nullopt}, 0, 0)) << "a longest hold of nothing holds nothing";
}

// The five minutes are added to the later of the due time and now. Due at 10 and snoozed at 8
// gives 15, while snoozed at 12 it gives 17, so a late snooze still grants the full five minutes.
TEST(SchedulerFollowRules, ASnoozeMovesFiveMinutesOnFromTheDueTimeOrFromNow) {
    EXPECT_EQ(snoozed_due_time(10 * minute_ms, 8 * minute_ms), 15 * minute_ms);
    EXPECT_EQ(snoozed_due_time(10 * minute_ms, 12 * minute_ms), 17 * minute_ms);
}

// Adds a record of what the scheduler announces: schedule events, and the outcomes meant for the
// history. The subscriptions belong to one Scheduler object, so a test that builds another must
// subscribe again, and must clear the vectors if it counts from zero.
class SchedulerFollow : public SchedulerTest {
protected:
    // A one-minute and a five-minute break, both due in 45 minutes.
    void start_short_and_long() {
        // The durations are set apart so that an absence of at least one minute but under five
        // counts for "short" and not for "long".
        set_breaks(json::array(
            {make_break("short", 45, {{"durationSeconds", 60}}), make_break("long", 45, {{"durationSeconds", 300}})}));
        start();
        // There is no scheduler to subscribe to before start(), so whatever init() announces is
        // not recorded.
        scheduler->events.subscribe([this](const ScheduleEvent& event) { events.push_back(event); });
        scheduler->outcomes.subscribe([this](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
    }
    std::vector<ScheduleEvent> events;
    std::vector<history::BreakOutcome> outcomes;
};

// Both signals must lead to the same result. Locked at minute 10 and back at minute 13, the person
// was away 180 s: enough for the 60 s break, which moves to minute 58, and too little for the 300
// s one, which stays at minute 45.
TEST_F(SchedulerFollow, ALockOrASleepCountsAsEveryBreakItOutlasted) {
    struct Case {
        const char* name;
        std::function<void(Scheduler&, bool)> away;
    };
    const std::vector<Case> cases{
        {"screen lock", [](Scheduler& s, bool on) { s.screen_lock_changed(on); }},
        {"suspend", [](Scheduler& s, bool on) { s.system_sleep_changed(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old scheduler goes first, so that it is not there to react while the stored state
        // and the break list are replaced. The empty map then gives both breaks a fresh interval.
        scheduler.reset();
        events.clear();
        outcomes.clear();
        set_stored_state(json{{"nextTriggerTimes", json::object()}, {"activeBreakSession", nullptr}});
        start_short_and_long();
        const Instant long_due = entry("long");
        run_for(10 * minute_ms);
        c.away(*scheduler, true);
        run_for(3 * minute_ms);
        c.away(*scheduler, false);

        EXPECT_EQ(entry("short"), clock.now() + 45 * minute_ms) << "counted: one interval from the return";
        EXPECT_EQ(entry("long"), long_due) << "a five-minute break outlasts three minutes away";
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, ScheduleEventKind::counted_while_away);
        EXPECT_EQ(events[0].break_id, "short");
        ASSERT_EQ(outcomes.size(), 1u) << "the history hears of it";
        EXPECT_EQ(outcomes[0].outcome, history::Outcome::counted_while_away);
        EXPECT_EQ(outcomes[0].break_id, "short");
        EXPECT_EQ(count_logged("[Scheduler] short name was counted as taken while you were away."), 1);
        EXPECT_TRUE(scheduler->status().counted_while_away());
        EXPECT_EQ(scheduler->status().to_json().at("countedWhileAway"), true);
        // The next case expects the same log line exactly once, so this case's line must not
        // remain.
        logged.clear();
    }
}

// Covers both ways of noticing an absence, the signal and the clock jump. The ten-minute jump
// would outlast either break, yet only 13 of the 45 minutes have gone by, so nothing comes due and
// a changed time could only come from counting.
TEST_F(SchedulerFollow, WithTheSettingOffTimeAwayChangesNothing) {
    settings->update({{"countAwayAsBreak", false}});
    start_short_and_long();
    const Instant short_due = entry("short");
    scheduler->screen_lock_changed(true);
    run_for(3 * minute_ms);
    scheduler->screen_lock_changed(false);
    // A sleep nobody announced: the clock jumps.
    clock.set(clock.now() + 10 * minute_ms);
    // The jump is noticed by a tick, so one has to run after the clock is set.
    run_for(second);
    EXPECT_EQ(entry("short"), short_due);
    EXPECT_TRUE(events.empty());
}

// Two minutes away count for "short" alone, hence one event each time. An unannounced jump is
// counted at the tick that finds it, an announced sleep when its end is signalled.
TEST_F(SchedulerFollow, AClockJumpWithoutASleepSignalCountsOnceAndAnAnnouncedSleepIsNotCountedTwice) {
    start_short_and_long();
    run_for(second);
    clock.set(clock.now() + 2 * minute_ms);
    run_for(second);
    EXPECT_EQ(entry("short"), clock.now() + 45 * minute_ms);
    EXPECT_EQ(events.size(), 1u);

    events.clear();
    scheduler->system_sleep_changed(true);
    clock.set(clock.now() + 2 * minute_ms);
    scheduler->system_sleep_changed(false);
    // Kept before the tick because a second count would start from a clock one second further on.
    // The due time would then move by that second, and the comparison would show it.
    const Instant counted = entry("short");
    run_for(second);  // the tick sees the jump the signals already told of
    EXPECT_EQ(entry("short"), counted);
    EXPECT_EQ(events.size(), 1u);
}

// The lock begins 30 s before the due time and lasts 50 s, so both breaks are 20 s overdue at the
// unlock. Being away less than 60 s, the person is credited with neither. The first tick after the
// unlock starts just one of them, with one window and one sound.
TEST_F(SchedulerFollow, ABreakDueWhileLockedWaitsForTheUnlockWithoutWindowOrSound) {
    start_short_and_long();
    run_until(entry("long") - 30 * second_ms);
    scheduler->screen_lock_changed(true);
    run_for(50 * second_ms);  // both breaks come due while locked
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(audio.plays, 0);
    EXPECT_TRUE(scheduler->status().active_break().is_null());

    scheduler->screen_lock_changed(false);  // 50 s away: short enough for neither
    run_for(second);
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
    EXPECT_EQ(audio.plays, 1);
}

// Guards against a counted absence moving more than the breaks it covers. "long" falls due at
// minute 30 and the lock runs from 29:30 to 31:00. "short" moves to minute 76, while "long", a
// minute overdue, must keep its turn and start at the next tick.
TEST_F(SchedulerFollow, ABreakThatWaitedForTheUnlockStartsEvenWhenTheLockCountedAnother) {
    set_breaks(json::array(
        {make_break("short", 45, {{"durationSeconds", 60}}), make_break("long", 30, {{"durationSeconds", 300}})}));
    start();
    run_until(entry("long") - 30 * second_ms);
    scheduler->screen_lock_changed(true);
    run_for(90 * second_ms);  // "long" comes due; 90 s count as "short", not as "long"
    scheduler->screen_lock_changed(false);
    run_for(second);
    EXPECT_EQ(count_logged("[Scheduler] Triggering break: long name"), 1);
}

// The break lasts 60 s and the lock 90 s, so its end falls while the screen is locked. The next
// due time still counts from the unlock, not from that end.
TEST_F(SchedulerFollow, ABreakOnScreenWhenTheLockBeganIsClearedAsTakenSilently) {
    set_breaks(json::array({make_break("short", 45, {{"durationSeconds", 60}, {"skipAfterSeconds", 0}})}));
    start_with_first_break_due(breaks->breaks());
    ASSERT_FALSE(scheduler->status().active_break().is_null());
    // Starting the break has already played its sound, so the later check compares with this count
    // rather than with zero.
    const int plays = audio.plays;
    scheduler->screen_lock_changed(true);
    run_for(90 * second_ms);
    scheduler->screen_lock_changed(false);

    EXPECT_TRUE(scheduler->status().active_break().is_null());
    EXPECT_FALSE(scheduler->state().active_break_session.has_value());
    EXPECT_TRUE(window_service.open_labels().empty());
    EXPECT_EQ(audio.plays, plays) << "no sound: the break ended while nobody was there";
    EXPECT_EQ(entry("short"), clock.now() + 45 * minute_ms);
}

// The idle check runs every five seconds, so each change of the fake idle time needs a run of that
// length before the status follows. The behaviour "continue" keeps the countdown running while
// idle, which is why the due time must stay exactly the same when idle time is not counted.
TEST_F(SchedulerFollow, IdleTimeCountsOnlyWithItsOwnSetting) {
    for (const bool counts : {false, true}) {
        SCOPED_TRACE(counts ? "countIdleAsBreak on" : "off");
        scheduler.reset();
        set_stored_state(json{{"nextTriggerTimes", json::object()}, {"activeBreakSession", nullptr}});
        settings->update({{"countIdleAsBreak", counts}, {"idleThresholdMinutes", 1}, {"idleBehavior", "continue"}});
        start_short_and_long();
        const Instant short_due = entry("short");
        idle_time.idle = 2 * minute_ms;
        run_for(5 * second_ms);
        ASSERT_TRUE(scheduler->status().is_idle());
        idle_time.idle = 0;
        run_for(5 * second_ms);
        ASSERT_FALSE(scheduler->status().is_idle());
        run_for(second);
        // Idle from a minute before it was seen until it ended: over a minute, so the short one
        // counts, one interval from the return.
        if (counts)
            EXPECT_GT(entry("short"), short_due);
        else
            EXPECT_EQ(entry("short"), short_due);
        // The idle spell stays well below the five minutes of "long", so at most the short break
        // is announced.
        EXPECT_EQ(events.size(), counts ? 1u : 0u);
    }
}

// The snooze is pressed before the break is due, so the five minutes are added to the due time and
// not to the moment of the press.
TEST_F(SchedulerFollow, TheNoticesSnoozeMovesTheBreakFiveMinutesAndANewNoticeFollows) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    const Instant due = entry("water");
    // One second past the two-minute mark, so that the tick which posts the notice has surely run.
    run_until(due - 119 * second_ms);
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].second, "water name in 2 minutes.");
    ASSERT_EQ(notifier.actions.size(), 1u);
    EXPECT_EQ(notifier.actions[0].label, "Snooze 5 min");

    notifier.actions[0].invoked();
    EXPECT_EQ(entry("water"), due + 5 * minute_ms);
    EXPECT_EQ(next_at(), due + 5 * minute_ms);
    EXPECT_EQ(count_logged("[Scheduler] Snoozed water name for 5 minutes."), 1);

    // Passes the old due time to show that nothing is left of it.
    run_until(due + second_ms);
    EXPECT_TRUE(window_service.created.empty());
    run_until(due + 5 * minute_ms - 119 * second_ms);
    EXPECT_EQ(notifier.posted.size(), 2u) << "a fresh notice two minutes before";
    run_until(due + 5 * minute_ms + second_ms);
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});

    // A snooze that arrives while the break is on screen changes nothing.
    const Instant next = entry("water");
    // This is the action of the second notice, whose break started a moment ago and has most of
    // its two minutes left.
    notifier.actions[1].invoked();
    EXPECT_EQ(entry("water"), next);
}

// Follows one break through a whole hold: watching begins between four and two minutes before the
// due time, the hold is announced once, and watching stops when the break starts. The same work is
// then tried again with its setting off.
TEST_F(SchedulerFollow, CallsAndFullScreenWorkHoldADueBreakUntilTenSecondsAfterTheyEnd) {
    struct Case {
        const char* name;
        bool call;
        const char* setting;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a call", true, "holdDuringCalls", "call"},
        {"full-screen work", false, "holdDuringFullscreen", "fullscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.reset();
        window_service.created.clear();
        notifier.posted.clear();
        set_stored_state(json{{"nextTriggerTimes", json::object()}, {"activeBreakSession", nullptr}});
        set_breaks(json::array({make_break("water", 45)}));
        start();
        // The fake reports busy only while it is being watched, so setting `busy_now` has no
        // effect unless the scheduler has switched the watch on.
        FakeBusyWatch& watch = c.call ? calls : fullscreen;
        const Instant due = entry("water");
        run_until(due - 4 * minute_ms);
        EXPECT_FALSE(watch.watching) << "waiting costs what it did: nothing is watched yet";
        run_until(due - 2 * minute_ms);
        EXPECT_TRUE(watch.watching);

        watch.busy_now = true;
        // Ten minutes is still within the longest hold, which this test leaves at its default.
        run_until(due + 10 * minute_ms);
        EXPECT_TRUE(window_service.created.empty());
        EXPECT_EQ(scheduler->status().held_for(), std::optional<std::string>(c.reason));
        // Counts this one text because the notice of the coming break is posted to the same list.
        // Hundreds of ticks pass during the hold, and they must not repeat it.
        EXPECT_EQ(
            std::count(notifier.posted.begin(), notifier.posted.end(),
                       std::pair<std::string, std::string>{"Calmora", "water name is waiting until you are free."}),
            1);

        // The next tick sees the call end; the break starts ten seconds after that.
        watch.busy_now = false;
        // The end is seen one second in, so after ten seconds only nine have passed since then and
        // the hold still lasts. The eleventh second completes the ten.
        run_for(10 * second_ms);
        EXPECT_TRUE(window_service.created.empty());
        run_for(second_ms);
        EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
        EXPECT_FALSE(scheduler->status().held_for());
        EXPECT_FALSE(watch.watching) << "watching ends with the break";
        // Skipped once allowed: an escape would bring the window back until the core ends it.
        run_for(30 * second_ms);
        window_service.destroy("break_window_0");

        // With its setting off, the same work holds nothing.
        settings->update({{c.setting, false}});
        window_service.created.clear();
        watch.busy_now = true;
        run_until(entry("water") + second_ms);
        EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
        window_service.destroy("break_window_0");
        // The next case uses the same settings and watches. A call left busy could hold its break
        // for "call" where "fullscreen" is expected.
        watch.busy_now = false;
        settings->update({{c.setting, true}});
    }
}

// The limit runs from the due time, not from the start of the call. The call begins a minute
// early, so at one second before the limit it has lasted almost six minutes and the break is still
// held. Two seconds later the break starts although the call goes on.
TEST_F(SchedulerFollow, AHoldNeverLastsLongerThanTheLongestHold) {
    settings->update({{"longestHoldMinutes", 5}});
    set_breaks(json::array({make_break("water", 45)}));
    start();
    scheduler->events.subscribe([this](const ScheduleEvent& event) { events.push_back(event); });
    scheduler->outcomes.subscribe([this](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
    const Instant due = entry("water");
    run_until(due - minute_ms);
    calls.busy_now = true;
    run_until(due + 5 * minute_ms - second_ms);
    EXPECT_TRUE(window_service.created.empty());
    run_for(2 * second_ms);
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
    // Exactly two events: ticks during the hold must not announce it again, and its end is
    // announced even though the limit ended it rather than the call.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ScheduleEventKind::held);
    EXPECT_EQ(events[1].kind, ScheduleEventKind::hold_ended);
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes[0].outcome, history::Outcome::held) << "held once, then the break runs";
    // Later outcomes of the break may share the list, so only the held ones are counted.
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(),
                            [](const auto& o) { return o.outcome == history::Outcome::held; }),
              1);
}

}  // namespace
}  // namespace calmora::scheduler::testing
