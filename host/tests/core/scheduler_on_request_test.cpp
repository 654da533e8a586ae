// Breaks started and ended on request (a launcher, a script, a shortcut) rather than by the tick
// or by the break window itself.

#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

// Each test begins with a running scheduler on which water is due after 45 minutes and walk after
// 90. The created windows and the sound count are cleared after the start, so what the tests read
// there comes from their own requests.
class SchedulerOnRequest : public SchedulerTest {
protected:
    void SetUp() override {
        set_breaks(json::array({make_break("water", 45), make_break("walk", 90)}));
        start();
        window_service.created.clear();
        audio.plays = 0;
    }
};

TEST_F(SchedulerOnRequest, StartingTheNextBreakShowsItAndRestartsItsCountdown) {
    // Ten minutes pass first so that a restarted countdown can be told from an untouched one:
    // water moves from minute 45 to minute 55, while walk stays at minute 90, 80 minutes from now.
    run_for(10 * minute);
    ASSERT_TRUE(scheduler->start_break_now(std::nullopt));
    const Instant started = clock.now();

    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    ASSERT_TRUE(scheduler->state().active_break_session);
    EXPECT_EQ(scheduler->state().active_break_session->started_at, started);
    EXPECT_EQ(entry("water"), started + 45 * minute) << "taken now, so due one interval from now";
    EXPECT_EQ(entry("walk"), started - 10 * minute + 90 * minute) << "the other break keeps its countdown";
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
    EXPECT_EQ(audio.plays, 1);
}

// Without an id the request takes the break that is due next, which would be water. An id
// overrides that order.
TEST_F(SchedulerOnRequest, AGivenBreakStartsEvenWhenAnotherIsNext) {
    ASSERT_TRUE(scheduler->start_break_now("walk"));
    EXPECT_EQ(scheduler->status().active_break()["id"], "walk");
    EXPECT_EQ(entry("walk"), clock.now() + 90 * minute);
}

// A refusal comes back as an error with its reason and changes nothing: the break on screen stays
// the active one and no second window is opened.
TEST_F(SchedulerOnRequest, StartingIsRefusedWhereNoBreakCanStart) {
    const auto refused = scheduler->start_break_now("no such break");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "there is no break with the id \"no such break\"");

    ASSERT_TRUE(scheduler->start_break_now(std::nullopt));
    // Drops the window of the break that did start, so that the list shows only what the refused
    // request does.
    window_service.created.clear();
    const auto again = scheduler->start_break_now("walk");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "a break is already on screen");
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_TRUE(window_service.created.empty());
}

TEST_F(SchedulerOnRequest, NothingToStartWithoutAScheduledBreak) {
    // A disabled break is not scheduled, so there is no next break for a request without an id to
    // take.
    set_breaks(json::array({make_break("water", 45, {{"enabled", false}})}));
    const auto refused = scheduler->start_break_now(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no break is scheduled");
    EXPECT_TRUE(scheduler->status().active_break().is_null());
}

// Follows one break through its skip lock. After 10 s of the 30 s lock the request is refused with
// 20 s left, and nothing is closed or played. After 20 s more the lock has just run out, and at
// exactly that moment ending is allowed.
TEST_F(SchedulerOnRequest, EndingIsRefusedBeforeTheSkipLockAndAllowedAfter) {
    EXPECT_EQ(scheduler->end_break_now().error(), "no break is on screen");

    ASSERT_TRUE(scheduler->start_break_now(std::nullopt));  // a 30-second lock, a two-minute break
    run_for(10 * second);
    const auto locked = scheduler->end_break_now();
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error(), "this break can be ended in 20 s, once its skip lock has run out");
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_TRUE(window_service.closed.empty());
    EXPECT_EQ(audio.plays, 1);

    run_for(20 * second);
    // This only asks whether ending is allowed and leaves the break on screen, so the call after
    // it still has a break to end.
    ASSERT_TRUE(scheduler->may_end_break_now());
    ASSERT_TRUE(scheduler->end_break_now());
    EXPECT_TRUE(scheduler->status().active_break().is_null());
    EXPECT_FALSE(scheduler->state().active_break_session);
    // The session has to go from the stored state as well as from memory, where the line before
    // checks it.
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    EXPECT_EQ(window_service.closed, std::vector<std::string>{"break_window_0"});
    EXPECT_EQ(audio.plays, 2) << "the end sound, as after a skip in the window";

    // The schedule goes on, and the closed window brings nothing back.
    window_service.created.clear();
    run_for(5 * second);
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(next_id(), "water");
}

// The clock does not move between start and end, so a lock of zero seconds counts as run out from
// the very start.
TEST_F(SchedulerOnRequest, ABreakWithoutASkipLockMayEndAtOnce) {
    set_breaks(json::array({make_break("water", 45, {{"skipAfterSeconds", 0}})}));
    ASSERT_TRUE(scheduler->start_break_now("water"));
    EXPECT_TRUE(scheduler->end_break_now());
    EXPECT_TRUE(scheduler->status().active_break().is_null());
}

}  // namespace
}  // namespace calmora::scheduler::testing
