#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerPauseAndNotice : public SchedulerTest {
protected:
    std::vector<std::pair<std::string, std::string>> notices_of(const std::string& name) const {
        return std::vector<std::pair<std::string, std::string>>(
            std::count(notifier.posted.begin(), notifier.posted.end(),
                       std::pair<std::string, std::string>{"Calmora", name + " in 2 minutes."}),
            {"Calmora", name + " in 2 minutes."});
    }
};

TEST_F(SchedulerPauseAndNotice, TimedPauseHoldsEveryEntryThenTheCountdownGoesOn) {
    set_breaks(json::array({make_break("water", 45), make_break("tea", 30, {{"enabled", false}})}));
    const Instant paused_at = clock.now();
    set_stored_state({{"nextTriggerTimes", {{"tea", paused_at + 5 * minute}, {"deleted", paused_at - minute}}}});
    start();
    const auto before = scheduler->state().next_trigger_times;

    scheduler->pause_scheduler(60);
    EXPECT_TRUE(scheduler->status().is_paused());
    EXPECT_EQ(scheduler->status().pause_expiration(), paused_at + 60 * second);

    run_for(30 * second);
    EXPECT_EQ(scheduler->status().remaining_seconds(), 45 * 60.0);
    for (const auto& [id, at] : before) {
        EXPECT_EQ(entry(id), at + 30 * second) << id;
        EXPECT_EQ(stored_state()["nextTriggerTimes"][id], at + 30 * second) << id;
    }

    // The tick at the expiry resumes and counts on in the same tick: the countdown stood still
    // for the whole minute of the pause.
    run_for(30 * second);
    EXPECT_FALSE(scheduler->status().is_paused());
    EXPECT_FALSE(scheduler->status().pause_expiration());
    EXPECT_EQ(scheduler->status().remaining_seconds(), 45 * 60.0);
    EXPECT_EQ(next_at(), paused_at + 46 * minute);
}

TEST_F(SchedulerPauseAndNotice, PauseWithoutEndLastsUntilResumedAndIsNotKeptOverARestart) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    for (std::optional<double> seconds : {std::optional<double>{}, std::optional<double>{0.0}}) {
        scheduler->pause_scheduler(seconds);
        EXPECT_TRUE(scheduler->status().is_paused());
        EXPECT_FALSE(scheduler->status().pause_expiration());
    }
    const double remaining = *scheduler->status().remaining_seconds();
    run_for(40 * second);
    EXPECT_TRUE(scheduler->status().is_paused());
    EXPECT_EQ(scheduler->status().remaining_seconds(), remaining);

    const Instant due = entry("water");
    restart();
    EXPECT_FALSE(scheduler->status().is_paused());
    EXPECT_EQ(entry("water"), due);
    run_for(second);
    EXPECT_EQ(scheduler->status().remaining_seconds(), remaining - 1);
}

TEST_F(SchedulerPauseAndNotice, PauseChosenDuringABreakTakesHoldAfterItAndMayHaveExpiredByThen) {
    start_with_first_break_due(json::array({make_break("water", 45)}));
    scheduler->pause_scheduler(60);
    run_for(90 * second);
    EXPECT_TRUE(scheduler->status().is_paused());  // the tick stays out while the break is shown
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");

    window_service.destroy("break_window_0");
    const Instant due = entry("water");
    run_for(second);
    EXPECT_FALSE(scheduler->status().is_paused());
    EXPECT_EQ(entry("water"), due);
}

// A pause moves every due time each second. The file takes those moves in writes at most half a
// minute apart: whenever the process is killed, the file is whole, holds every key, and its
// countdown is at most thirty seconds short of where it stood. The end of the pause and an exit
// write it exactly.
TEST_F(SchedulerPauseAndNotice, LongPauseWritesTheFileTwiceAMinuteAndItNeverLagsMore) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    store_service->save_all();
    const std::filesystem::path file = directory() / model::store_file_name;
    std::string text = calmora::testing::read_file(file);
    const json first = json::parse(text);

    scheduler->pause_scheduler(60 * 60);
    int writes = 0;
    Instant on_disk = first[schedule_state_key]["nextTriggerTimes"]["water"];
    for (int tick = 0; tick < 60 * 60; ++tick) {
        run_for(second);
        if (std::string now = calmora::testing::read_file(file); now != text) {
            ++writes;
            text = std::move(now);
            const json stored = json::parse(text);
            for (const auto& [key, value] : first.items()) ASSERT_TRUE(stored.contains(key)) << key;
            on_disk = stored[schedule_state_key]["nextTriggerTimes"]["water"];
        }
        ASSERT_LE(entry("water") - on_disk, 30 * second) << "tick " << tick;
    }
    EXPECT_FALSE(scheduler->status().is_paused());
    // One write per thirty seconds, against one a second (3,600) when each move was written.
    EXPECT_LE(writes, 60 * 2 + 1);

    // The first tick after the pause has written its last moves, and an exit writes the state
    // as it stands.
    EXPECT_EQ(json::parse(calmora::testing::read_file(file))[schedule_state_key]["nextTriggerTimes"]["water"],
              entry("water"));
    scheduler->pause_scheduler(std::nullopt);
    run_for(10 * second);
    const Instant paused_due = entry("water");
    scheduler->shutdown(nullptr);
    EXPECT_EQ(json::parse(calmora::testing::read_file(file))[schedule_state_key]["nextTriggerTimes"]["water"],
              paused_due);
}

// However late the ticks come, a held countdown stands exactly where it stood: the due times
// move on by the time that really passed, not by a second per tick. Here every tick comes 3 ms
// later than a second after the one before, for an hour.
TEST_F(SchedulerPauseAndNotice, HeldCountdownsStandExactlyStillOverAnHourOfLateTicks) {
    struct Case {
        const char* name;
        bool idle;  // held by the idle behaviour "pause", else by "Pause All"
    };
    for (const Case& c : {Case{"Pause All", false}, Case{"idle behaviour pause", true}}) {
        SCOPED_TRACE(c.name);
        settings->update({{"idleEnabled", true}, {"idleThresholdMinutes", 5}, {"idleBehavior", "pause"}});
        set_breaks(json::array({make_break("water", 45), make_break("walk", 60)}));
        const Instant water_due = clock.now() + (c.idle ? 10 * second : 1700);
        set_stored_state(json{{"nextTriggerTimes", {{"water", water_due}, {"walk", clock.now() + 20 * minute}}},
                              {"activeBreakSession", nullptr}});
        idle_time.idle = 0;
        restart();
        timers.repeating_lateness = 3;
        const int held_lines = count_logged("[Scheduler] User is idle. Pausing Calmora until return.");

        Instant water_left = 0;
        if (c.idle) {
            idle_time.idle = 10 * minute;
            run_until(water_due + 500);
            ASSERT_TRUE(scheduler->status().is_idle());
        } else {
            run_for(1300);  // between two ticks
            water_left = entry("water") - clock.now();
            scheduler->pause_scheduler(std::nullopt);
        }
        const Instant walk_after_water = entry("walk") - entry("water");

        run_for(60 * minute);
        EXPECT_EQ(entry("walk") - entry("water"), walk_after_water);
        EXPECT_EQ(next_id(), "water");
        EXPECT_TRUE(scheduler->status().active_break().is_null());
        if (c.idle) {
            // The held break stays due at the last tick, and is held at every tick.
            EXPECT_EQ(scheduler->status().remaining_seconds(), 0.0);
            EXPECT_LE(entry("water"), clock.now());
            EXPECT_GT(entry("water"), clock.now() - 1010);
            EXPECT_GT(count_logged("[Scheduler] User is idle. Pausing Calmora until return.") - held_lines, 3500);
            idle_time.idle = 0;
            run_for(6 * second);
            EXPECT_EQ(scheduler->status().active_break()["id"], "water");
        } else {
            // Resuming between ticks counts the time since the last one as paused too.
            run_for(400);
            scheduler->resume_scheduler();
            EXPECT_EQ(entry("water") - clock.now(), water_left);
            EXPECT_EQ(*scheduler->status().remaining_seconds(), static_cast<double>(water_left) / 1000.0);
        }
    }
}

TEST_F(SchedulerPauseAndNotice, NoticeComesOnceForEachApproach) {
    set_breaks(json::array({make_break("water", 45, {{"name", "Water Break"}})}));
    clock.set(clock.now() + 300);  // ticks off the whole second
    start();
    const Instant due = entry("water");

    run_until(due - 121 * second);
    EXPECT_TRUE(notifier.posted.empty());
    run_until(due - 119 * second);
    EXPECT_EQ(notifier.posted, notices_of("Water Break"));
    EXPECT_EQ(notifier.posted.size(), 1u);

    run_until(due + 60 * second);
    window_service.destroy("break_window_0");
    run_until(entry("water"));
    EXPECT_EQ(notifier.posted.size(), 2u);
}

TEST_F(SchedulerPauseAndNotice, NoNoticeWhilePausedAndOneAboutThirtySecondsAfterResuming) {
    set_breaks(json::array({make_break("water", 45)}));
    start();
    run_until(entry("water") - 150 * second);
    scheduler->pause_scheduler(std::nullopt);
    run_for(40 * second);
    EXPECT_TRUE(notifier.posted.empty());

    scheduler->resume_scheduler();
    run_for(29 * second);
    EXPECT_TRUE(notifier.posted.empty());
    run_for(second);
    EXPECT_EQ(notifier.posted.size(), 1u);
}

TEST_F(SchedulerPauseAndNotice, BreakFirstSetLessThanTwoMinutesAheadGetsNoNotice) {
    set_breaks(json::array({make_break("quick", 1)}));
    start();
    run_for(59 * second);
    EXPECT_TRUE(notifier.posted.empty());
}

TEST_F(SchedulerPauseAndNotice, FailedNoticeIsAWarningAndTheTickGoesOn) {
    notifier.failure = "no notification server";
    set_breaks(json::array({make_break("water", 3)}));
    start();
    run_for(61 * second);
    EXPECT_EQ(count_logged("[Scheduler] Notification failed no notification server"), 1);
    EXPECT_EQ(scheduler->status().remaining_seconds(), 119.0);
}

}  // namespace
}  // namespace calmora::scheduler::testing
