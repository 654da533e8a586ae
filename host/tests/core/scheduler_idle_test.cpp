/*
 * Checks when the scheduler takes the user for away and what the idle behaviours "pause",
 * "postpone" and "continue" then do to a break that comes due. The tests set the system idle time
 * by hand, move the clock on and read back the status, the due times, the log and the sounds
 * played. The idle flag is refreshed by a check every five seconds, while breaks are handled by a
 * tick every second, so a new idle time counts only from the next check on.
 */
#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerIdle : public SchedulerTest {
protected:
    void set_idle_behavior(const char* behavior) { settings->update({{"idleBehavior", behavior}}); }
};

TEST_F(SchedulerIdle, CheckComparesTheSystemIdleTimeWithTheThresholdEveryFiveSeconds) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    struct Case {
        const char* why;
        json settings;
        std::optional<std::int64_t> system_idle;
        bool idle;
    };
    // The rows run in order on one scheduler, and the expected flag flips from each row to the
    // next. A flag left over from the row before therefore fails the row, so keep the alternation
    // when adding one.
    const std::vector<Case> cases{
        {"at the threshold", {{"idleThresholdMinutes", 5}}, 5 * minute, true},
        {"just under it", {{"idleThresholdMinutes", 5}}, 5 * minute - 1, false},
        {"threshold lowered", {{"idleThresholdMinutes", 1}}, 90 * second, true},
        {"detection off", {{"idleEnabled", false}}, 10 * minute, false},
        {"detection on again", {{"idleEnabled", true}}, 10 * minute, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        settings->update(c.settings);
        idle_time.idle = c.system_idle;
        // Together the two runs span one full check period, so a check has seen this row's
        // settings and idle time before the flag is read.
        run_for(4 * second);
        run_for(second);  // the check runs every 5 seconds
        EXPECT_EQ(scheduler->status().is_idle(), c.idle);
    }
}

TEST_F(SchedulerIdle, WithoutSystemIdleTimeInputInOurWindowsDecides) {
    // An empty value means the system gives no idle time. The scheduler then goes by the time
    // since the last input in its own windows.
    idle_time.idle.reset();
    settings->update({{"idleThresholdMinutes", 1}});
    set_breaks(json::array({make_break("water", 45)}));
    start();

    // With a threshold of 60 s, the check at 55 s is still short of it and the one at 60 s reaches
    // it exactly, which already counts as idle.
    run_for(55 * second);
    EXPECT_FALSE(scheduler->status().is_idle());
    run_for(5 * second);
    EXPECT_TRUE(scheduler->status().is_idle());

    // Back at once, without waiting for the check.
    run_for(2 * second);
    window_service.input_activity.emit();
    EXPECT_FALSE(scheduler->status().is_idle());
    // The input at 62 s also restarted the count. This run ends at 117 s, and its last check, at
    // 115 s, sees only 53 s without input.
    run_for(55 * second);
    EXPECT_FALSE(scheduler->status().is_idle());

    // With the system's idle time answering again, our own input no longer decides at once.
    idle_time.idle = 2 * minute;
    run_for(5 * second);
    EXPECT_TRUE(scheduler->status().is_idle());
    window_service.input_activity.emit();
    EXPECT_TRUE(scheduler->status().is_idle());
}

TEST_F(SchedulerIdle, PauseBehaviourHoldsEveryCountdownAndLogsEachTick) {
    set_idle_behavior("pause");
    set_breaks(json::array({make_break("water", 45), make_break("walk", 60)}));
    start();
    std::vector<history::BreakOutcome> outcomes;
    scheduler->outcomes.subscribe([&](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
    const Instant due = entry("water");
    run_until(due - 10 * second);
    idle_time.idle = 10 * minute;
    run_until(due);  // an idle check at due - 5 s sees the user away
    ASSERT_TRUE(scheduler->status().is_idle());
    // Taken once the hold has begun. If the hold works, the due time of walk moves on with the
    // clock and this difference stays the same.
    const Instant walk_remaining = entry("walk") - clock.now();

    run_for(4 * second);
    // One line from the tick at the due time and four from the seconds after it.
    EXPECT_EQ(count_logged("[Scheduler] User is idle. Pausing Calmora until return."), 5);
    // The history counts the hold once, not once per tick.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, history::Outcome::paused_while_idle);
    EXPECT_EQ(outcomes[0].break_name, "water name");
    EXPECT_EQ(entry("walk") - clock.now(), walk_remaining);
    EXPECT_EQ(next_id(), "water");
    EXPECT_EQ(audio.plays, 0);

    // The check after the user is back clears the flag (it runs just before the tick of the same
    // second), and that first tick starts the break.
    idle_time.idle = 0;
    // This second is 5 s after the due time, so it brings the next check. The water break was held
    // at its due time all along, so it can start without any further countdown.
    run_for(second);
    EXPECT_FALSE(scheduler->status().is_idle());
    EXPECT_EQ(count_logged("[Scheduler] User is idle. Pausing Calmora until return."), 5);
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
}

TEST_F(SchedulerIdle, PostponeBehaviourMovesOnlyTheDueBreakAMinuteAtATime) {
    set_idle_behavior("postpone");
    set_breaks(json::array({make_break("water", 45), make_break("walk", 60)}));
    const Instant start_time = clock.now();
    // The due times are set half a minute out of step, so that each break is postponed at its own
    // ticks and a shift of both at once would show.
    set_stored_state({{"nextTriggerTimes",
                       {{"water", start_time + 45 * minute}, {"walk", start_time + 46 * minute + 30 * second}}}});
    start();
    std::vector<std::string> postponed;
    scheduler->outcomes.subscribe([&](const history::BreakOutcome& outcome) {
        if (outcome.outcome == history::Outcome::postponed) postponed.push_back(outcome.break_id);
    });
    idle_time.idle = 10 * minute;
    run_until(start_time + 45 * minute - second);
    // Notices posted on the way here are dropped, so the empty list further down shows that moving
    // a break one minute on brings no new notice.
    notifier.posted.clear();

    run_until(start_time + 47 * minute + 10 * second);
    EXPECT_EQ(count_logged("[Scheduler] User is idle. Postponing break: water name"), 3);  // 45:00, 46:00, 47:00
    EXPECT_EQ(count_logged("[Scheduler] User is idle. Postponing break: walk name"), 1);   // 46:30
    // Once for each break held back, however many minutes it is held.
    EXPECT_EQ(postponed, (std::vector<std::string>{"water", "walk"}));
    // Each hold moves the due time on by one minute: water goes from 45:00 over 46:00 and 47:00 to
    // 48:00, and walk once from 46:30 to 47:30.
    EXPECT_EQ(entry("water"), start_time + 48 * minute);
    EXPECT_EQ(entry("walk"), start_time + 47 * minute + 30 * second);
    EXPECT_TRUE(notifier.posted.empty());
    EXPECT_EQ(audio.plays, 0);

    // Back: the break whose minute runs out first starts then.
    idle_time.idle = 0;
    // The user is back at 47:10 and the check at 47:15 clears the flag, well before walk is due at
    // 47:30. Water, though first in the list, has to wait until 48:00.
    run_until(start_time + 47 * minute + 29 * second);
    EXPECT_EQ(audio.plays, 0);
    run_for(second);
    EXPECT_EQ(count_logged("[Scheduler] Triggering break: walk name"), 1);
}

TEST_F(SchedulerIdle, NoWindowServerIsPreparedForABreakTheIdleBehaviourHoldsBack) {
    struct Case {
        const char* behavior;
        bool prepared;
    };
    for (const auto& c : {Case{"postpone", false}, Case{"pause", false}, Case{"continue", true}}) {
        SCOPED_TRACE(c.behavior);
        set_idle_behavior(c.behavior);
        set_breaks(json::array({make_break("water", 45)}));
        // Twenty seconds leave room for several idle checks before the break is due, so the user
        // already counts as away by then.
        set_stored_state({{"nextTriggerTimes", {{"water", clock.now() + 20 * second}}}});
        restart();
        idle_time.idle = 10 * minute;
        // Reset after the restart, so that only preparations made during the idle stretch are
        // counted.
        window_service.preparations = 0;
        // Three minutes of an idle user: a postponed break comes due again every minute.
        run_for(3 * minute);
        EXPECT_EQ(window_service.preparations > 0, c.prepared);
        idle_time.idle = 0;
        if (!scheduler->status().active_break().is_null()) window_service.destroy("break_window_0");
        run_for(10 * second);
    }
}

// Being idle does not delay the break here: the flag is set at the due time, and the break still
// starts on that tick with its sound.
TEST_F(SchedulerIdle, ContinueBehaviourStartsTheBreakAsUsual) {
    set_idle_behavior("continue");
    idle_time.idle = 10 * minute;
    set_breaks(json::array({make_break("water", 45)}));
    start();
    run_until(entry("water"));
    EXPECT_TRUE(scheduler->status().is_idle());
    EXPECT_EQ(count_logged("[Scheduler] Triggering break: water name"), 1);
    EXPECT_EQ(audio.plays, 1);
}

}  // namespace
}  // namespace calmora::scheduler::testing
