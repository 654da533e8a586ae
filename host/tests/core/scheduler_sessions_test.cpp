/*
 * Drives the scheduler through break sessions on a test clock, with a window service and audio
 * that record what was asked of them. The tests seed break definitions and sometimes the stored
 * state, let a break come due, then advance the clock or report a window gone, escaped or not
 * creatable. They check the session in memory, its stored JSON, the windows, the sounds and the
 * log. The session's start, end and skip times are fixed when the break triggers; the window URLs,
 * the choice between bypass and end, and the return after a restart all follow from them. Later
 * ticks bring back a session that has lost its windows.
 */
#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerSessions : public SchedulerTest {
protected:
    // The first monitor is 1920 wide, so the second begins at x 1920. The third lies left of the
    // origin at x -1280 and is shifted down by 200, so a window placed there shows that negative
    // coordinates and a nonzero y come through unchanged.
    static std::vector<windows::Monitor> three_monitors() {
        return {{"DP-1", 0, 0, 1920, 1080, 1.0, true},
                {"HDMI-1", 1920, 0, 2560, 1440, 1.0, false},
                {"DP-2", -1280, 200, 1280, 1024, 1.0, false}};
    }

    // The id is passed in already percent-encoded, so a test states the escaped text itself
    // instead of repeating the encoder's work. Both times come from the session in milliseconds,
    // so comparing URLs also compares the times the page is given.
    std::string expected_url(const BreakSession& session, const std::string& encoded_id) const {
        return "/?window=break&id=" + encoded_id + "&endTime=" + std::to_string(session.ends_at) +
               "&startTime=" + std::to_string(session.started_at);
    }
};

TEST_F(SchedulerSessions, TriggerRecordsTheSessionPlaysOnceAndOpensTheBreakWindow) {
    // The id holds a space and an ampersand, which would break the query string if left unescaped.
    // The name differs from the id, so the log line below shows that the name is logged, while the
    // session and the due times are keyed by the id.
    start_with_first_break_due(json::array({make_break("tea & biscuits", 45, {{"name", "Tea"}})}));
    const Instant started = clock.now();

    EXPECT_EQ(count_logged("[Scheduler] Triggering break: Tea"), 1);
    EXPECT_EQ(audio.plays, 1);
    // The fields are id, start, end and the instant from which skipping is allowed. make_break
    // gives a 120-second break with a 30-second lock unless a test overrides it, and many tests
    // below choose their waiting times around those two numbers.
    const BreakSession expected{"tea & biscuits", started, started + 120 * second, started + 30 * second};
    EXPECT_EQ(scheduler->state().active_break_session, expected);
    EXPECT_EQ(stored_state()["activeBreakSession"], json({{"breakId", "tea & biscuits"},
                                                          {"startedAt", started},
                                                          {"endsAt", expected.ends_at},
                                                          {"skipAllowedAt", expected.skip_allowed_at}}));
    // The next due time is already stored at the trigger and counts from the start of the break,
    // not from its end. How long the break lasts, or how it ends, therefore does not move it.
    EXPECT_EQ(stored_state()["nextTriggerTimes"]["tea & biscuits"], started + 45 * minute);
    EXPECT_EQ(scheduler->status().active_break()["id"], "tea & biscuits");
    EXPECT_EQ(scheduler->status().remaining_seconds(), 0.0);

    ASSERT_EQ(window_service.created.size(), 1u);
    const auto& window = window_service.created[0];
    EXPECT_EQ(window.label, "break_window_0");
    windows::WindowOptions options;
    options.url = expected_url(expected, "tea%20%26%20biscuits");
    options.title = "Break Time";
    options.placement = windows::Placement::fullscreen;
    options.always_on_top = true;
    options.closable = false;
    options.visible = true;
    options.focused = true;
    // Held on screen, and with the keyboard until the lock runs out.
    options.held_until = std::min(expected.skip_allowed_at, expected.ends_at);
    // Here the lock ends 30 seconds after the start and the break after 120, so the hold lasts
    // until 30. With a lock longer than the break the minimum would be the end, so that the window
    // is not held past it.
    EXPECT_EQ(window.options, options) << window.options.url;

    // While the break is shown the tick does nothing.
    run_for(20 * second);
    EXPECT_EQ(window_service.created.size(), 1u);
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(scheduler->status().remaining_seconds(), 0.0);
}

TEST_F(SchedulerSessions, TheWindowServiceIsPreparedOnlyInTheLastSecondsBeforeABreak) {
    set_breaks(json::array({make_break("water", 45)}));
    set_stored_state(
        json{{"nextTriggerTimes", {{"water", clock.now() + 10 * second}}}, {"activeBreakSession", nullptr}});
    restart();
    // After six seconds the break is still four seconds away and nothing is prepared. The next
    // tick leaves three seconds and prepares. The check there is "at least once", because later
    // ticks before the break may ask again.
    run_for(6 * second);
    EXPECT_EQ(window_service.preparations, 0);
    run_for(second);
    EXPECT_GE(window_service.preparations, 1);
    EXPECT_TRUE(window_service.created.empty());
    // This reaches 11 seconds after the restart, one past the due time at 10, so exactly one
    // window must have been opened by then.
    run_for(4 * second);
    EXPECT_EQ(window_service.created.size(), 1u);
}

// The tick runs a second apart from the start, not on due instants: a break starts at its due
// time all the same, and once. A pause chosen just before still holds it.
TEST_F(SchedulerSessions, BreakStartsAtItsDueInstantNotAtTheNextTick) {
    set_breaks(json::array({make_break("water", 45)}));
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused half a second before" : "running");
        // The extra 400 ms put the due time between two ticks: they fall 10.0 and 11.0 seconds
        // after the restart, the break at 10.4. A start found only by the tick would record 11.0
        // and fail the started_at check.
        const Instant due = clock.now() + 10 * second + 400;
        set_stored_state(json{{"nextTriggerTimes", {{"water", due}}}, {"activeBreakSession", nullptr}});
        restart();
        window_service.created.clear();
        audio.plays = 0;
        // This stops 9.9 seconds after the restart, with one more tick at 10.0 before the due
        // time. The pause must therefore hold a start that is only half a second away.
        run_until(due - 500);
        if (paused) scheduler->pause_scheduler(std::nullopt);

        run_until(due);
        if (paused) {
            EXPECT_TRUE(window_service.created.empty());
        } else {
            ASSERT_EQ(window_service.created.size(), 1u);
            const BreakSession session = *scheduler->state().active_break_session;
            EXPECT_EQ(session.started_at, due);
            EXPECT_EQ(window_service.created[0].options.url, expected_url(session, "water"));
        }
        // Time now runs from 10.4 to 13.4 seconds after the restart, and the last tick falls at
        // 13.0. That is 3.1 seconds after the pause at 9.9, so a due time of 10.4 has become 13.5
        // and still lies ahead.
        run_for(3 * second);
        EXPECT_EQ(window_service.created.size(), paused ? 0u : 1u);
        EXPECT_EQ(audio.plays, paused ? 0 : 1);
        // Paused, the ticks since the pause moved the due time on by the time since the pause,
        // up to the last of them (3.1 s).
        if (paused) {
            EXPECT_EQ(entry("water"), due + 3 * second + 100);
        }
    }
}

TEST_F(SchedulerSessions, SkipLockComesFromTheBreakWhenPresentZeroIncluded) {
    // 90 differs from the 30 seconds make_break supplies and from the 15 and 0 used below, so each
    // result shows which source the lock came from. The key has to be erased for the default to
    // apply; a lock of 0 is a value of its own and must not be taken for a missing one.
    settings->update({{"defaultSkipLockDuration", 90}});
    json without_lock = make_break("water", 45);
    without_lock.erase("skipAfterSeconds");
    const std::vector<std::pair<json, Instant>> cases{
        {make_break("water", 45, {{"skipAfterSeconds", 15}}), 15 * second},
        {make_break("water", 45, {{"skipAfterSeconds", 0}}), 0},
        {without_lock, 90 * second},
    };
    for (const auto& [definition, lock] : cases) {
        SCOPED_TRACE(definition.dump());
        start_with_first_break_due(json::array({definition}));
        ASSERT_TRUE(scheduler->state().active_break_session);
        EXPECT_EQ(scheduler->state().active_break_session->skip_allowed_at, clock.now() + lock);
    }
}

TEST_F(SchedulerSessions, DisplayTargetChoosesTheMonitors) {
    const auto monitors = three_monitors();
    struct Target {
        int x, y;
        std::string monitor;
    };
    // An empty optional for monitors means the listing itself failed, while an empty vector is a
    // listing that found none. In expected there is one entry per window, in order of label; an
    // empty entry stands for a window opened without a position or monitor name.
    struct Case {
        const char* why;
        json settings;
        std::optional<std::vector<windows::Monitor>> monitors;
        std::vector<std::optional<Target>> expected;
    };
    // Besides the plain choices, these cases fix the fallback: a selected monitor that is gone, an
    // empty listing and a failed listing each still give one unplaced window. A break is thus
    // shown even when its target cannot be found.
    const std::vector<Case> cases{
        {"all",
         {{"displayTarget", "all"}},
         monitors,
         {Target{0, 0, "DP-1"}, Target{1920, 0, "HDMI-1"}, Target{-1280, 200, "DP-2"}}},
        {"selected",
         {{"displayTarget", "selected"}, {"selectedMonitorName", "HDMI-1"}},
         monitors,
         {Target{1920, 0, "HDMI-1"}}},
        {"selected but gone",
         {{"displayTarget", "selected"}, {"selectedMonitorName", "VGA-9"}},
         monitors,
         {std::nullopt}},
        {"primary", {{"displayTarget", "primary"}}, monitors, {std::nullopt}},
        {"all without monitors", {{"displayTarget", "all"}}, std::vector<windows::Monitor>{}, {std::nullopt}},
        {"all, listing failed", {{"displayTarget", "all"}}, std::nullopt, {std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        settings->update(c.settings);
        window_service.monitors = c.monitors;
        start_with_first_break_due(json::array({make_break("water", 45)}));

        // The size check has to stop the test on failure, since the loop below indexes created
        // with the length of expected.
        ASSERT_EQ(window_service.created.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const auto& window = window_service.created[i];
            EXPECT_EQ(window.label, "break_window_" + std::to_string(i));
            EXPECT_EQ(window.options.url, expected_url(*scheduler->state().active_break_session, "water"));
            if (c.expected[i]) {
                EXPECT_EQ(window.options.x, c.expected[i]->x);
                EXPECT_EQ(window.options.y, c.expected[i]->y);
                EXPECT_EQ(window.options.monitor, c.expected[i]->monitor);
            } else {
                EXPECT_FALSE(window.options.x || window.options.y);
                EXPECT_EQ(window.options.monitor, "");
            }
        }
    }
}

TEST_F(SchedulerSessions, WindowGoneBeforeTheLockIsABypassAndTheSetReturnsNextTick) {
    // With this set, the window service holds back its reports of closed windows until
    // confirm_closes() is called. That lets the test deliver reports about the first set after the
    // second one is already open.
    window_service.confirm_closes_later = true;
    settings->update({{"displayTarget", "all"}});
    window_service.monitors = three_monitors();
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const BreakSession session = *scheduler->state().active_break_session;
    const auto first_set = window_service.created;

    // Ten seconds is inside the 30-second lock, so losing one window counts as a bypass. The
    // scheduler then closes the other two itself, and closed lists only those two because the
    // destroyed window was not closed by it.
    run_for(10 * second);
    window_service.destroy("break_window_1");

    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              1);
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(window_service.closed, (std::vector<std::string>{"break_window_0", "break_window_2"}));
    EXPECT_TRUE(window_service.open_labels().empty());
    // Between the loss and the next tick the session is still recorded but no break is reported as
    // active. That pair, a session without a window, is what the next tick looks for to open the
    // set again.
    EXPECT_EQ(scheduler->state().active_break_session, session);
    EXPECT_TRUE(scheduler->status().active_break().is_null());

    window_service.created.clear();
    run_for(second);
    EXPECT_EQ(count_logged("[Scheduler] Found activeBreakSession without a window. Respawning instantly!"), 1);
    ASSERT_EQ(window_service.created.size(), 3u);
    // Equal options include the URL, so the returned windows carry the first start and end times.
    // The countdown goes on where it was, and escaping gains or costs the user no time.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(window_service.created[i].options, first_set[i].options);
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(scheduler->state().active_break_session, session);

    // The closes of the first set's other windows, confirmed only now, leave the new set alone.
    window_service.confirm_closes();
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              1);
}

// A break window minimised or covered is put back by the window server; to the session it is a
// bypass that changes nothing: the warning once per escape before the lock, the same windows and
// session, and no sound. The windows are held against that until the lock runs out.
TEST_F(SchedulerSessions, EscapedWindowIsABypassThatKeepsTheSession) {
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const BreakSession session = *scheduler->state().active_break_session;
    ASSERT_EQ(window_service.created.size(), 1u);
    EXPECT_EQ(window_service.created[0].options.held_until, session.skip_allowed_at);
    const std::string bypass =
        "[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned.";

    run_for(10 * second);
    window_service.window_events.emit({"break_window_0", windows::WindowEventKind::escaped});
    window_service.window_events.emit({"break_window_0", windows::WindowEventKind::escaped});
    run_for(second);
    EXPECT_EQ(count_logged(bypass), 2);
    EXPECT_EQ(window_service.created.size(), 1u);
    EXPECT_TRUE(window_service.closed.empty());
    EXPECT_EQ(scheduler->state().active_break_session, session);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(audio.plays, 1);

    // After the lock the window is still put back, but that is no bypass.
    run_for(40 * second);
    // 51 seconds have passed since the start, beyond the lock at 30 but before the end at 120. The
    // count therefore stays at the two warnings from before the lock, and the session goes on.
    window_service.window_events.emit({"break_window_0", windows::WindowEventKind::escaped});
    EXPECT_EQ(count_logged(bypass), 2);
    EXPECT_EQ(scheduler->state().active_break_session, session);
}

TEST_F(SchedulerSessions, WindowGoneAfterTheLockEndsTheBreakOnce) {
    settings->update({{"displayTarget", "all"}});
    window_service.monitors = three_monitors();
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const Instant started = clock.now();

    // At 40 seconds the lock of 30 has run out, so the loss of any one window ends the break for
    // the whole set and the other two are closed with it.
    run_for(40 * second);
    window_service.destroy("break_window_2");

    EXPECT_EQ(audio.plays, 2);  // the start and the end sound
    EXPECT_EQ(window_service.closed, (std::vector<std::string>{"break_window_0", "break_window_1"}));
    EXPECT_FALSE(scheduler->state().active_break_session);
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    EXPECT_TRUE(scheduler->status().active_break().is_null());
    EXPECT_EQ(next_at(), started + 45 * minute);

    // After the end there is no session left, so the following ticks must not treat the missing
    // windows as a bypass and open them again.
    window_service.created.clear();
    run_for(5 * second);
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(audio.plays, 2);
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              0);
}

// The way a break ends is also its outcome in the history: bypassed before the lock, skipped
// after it, taken at its end.
TEST_F(SchedulerSessions, EitherTheLockOrTheEndFreesTheWindow) {
    using history::Outcome;
    // The window is free from the earlier of lock and end, that instant included. With a 30-second
    // lock, 29000 ms is a bypass and 30000 ms a skip. With a 300-second lock the 120-second end is
    // the earlier one, so 60000 ms is a bypass and 120000 ms counts as taken.
    struct Case {
        std::int64_t skip_after_seconds;
        Instant gone_after;
        bool bypass;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {0, 0, false, Outcome::skipped},  // no lock: gone at once is done
        {30, 29 * second, true, Outcome::bypassed},
        {30, 30 * second, false, Outcome::skipped},   // the lock's instant already frees it
        {300, 60 * second, true, Outcome::bypassed},  // lock longer than the 120-second break
        {300, 120 * second, false, Outcome::taken},   // … then only the end frees it
        {30, 121 * second, false, Outcome::taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("lock " + std::to_string(c.skip_after_seconds) + " s, gone after " + std::to_string(c.gone_after) +
                     " ms");
        start_with_first_break_due(
            json::array({make_break("water", 45, {{"skipAfterSeconds", c.skip_after_seconds}})}));
        std::vector<history::BreakOutcome> outcomes;
        scheduler->outcomes.subscribe([&](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
        window_service.created.clear();
        // Straight to the moment, without a tick in between.
        clock.set(clock.now() + c.gone_after);
        window_service.destroy("break_window_0");

        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].outcome, c.outcome);
        EXPECT_EQ(outcomes[0].break_id, "water");
        EXPECT_EQ(outcomes[0].at, clock.now());
        EXPECT_EQ(scheduler->state().active_break_session.has_value(), c.bypass);
        EXPECT_EQ(audio.plays, c.bypass ? 1 : 2);
        // One tick is enough to tell the two results apart: a bypass left the session in place and
        // brings its window back, while an ended break opens nothing.
        run_for(second);
        EXPECT_EQ(window_service.created.size(), c.bypass ? 1u : 0u);
    }
}

TEST_F(SchedulerSessions, BreakDeletedWhileItsSessionIsRecordedIsDropped) {
    set_breaks(json::array({make_break("water", 45), make_break("walk", 120)}));
    start_with_first_break_due(breaks->breaks());
    // Five seconds is within the lock, so the loss leaves a recorded session that waits for the
    // next tick to show it again. The break is removed in exactly that gap, and the tick must drop
    // the session instead of opening a window for a break that no longer exists.
    run_for(5 * second);
    window_service.destroy("break_window_0");
    ASSERT_TRUE(scheduler->state().active_break_session);

    breaks->remove("water");
    window_service.created.clear();
    run_for(second);

    EXPECT_TRUE(window_service.created.empty());
    EXPECT_FALSE(scheduler->state().active_break_session);
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    EXPECT_EQ(next_id(), "walk");
    // The one sound is the start sound; a session dropped this way ends without the end sound.
    EXPECT_EQ(audio.plays, 1);
}

TEST_F(SchedulerSessions, BreakInterruptedByAStopResumesWithItsOwnTimesOrEndsQuietly) {
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const BreakSession session = *scheduler->state().active_break_session;
    const std::string url = window_service.created.at(0).options.url;

    // Started again before the end: the same window again, no start sound.
    run_for(10 * second);
    audio.plays = 0;
    window_service.created.clear();
    // Unlike shutdown(), a bare restart leaves the session in the store, as a crash would, and the
    // new start finds it there. The window itself comes with the first tick afterwards.
    restart();
    EXPECT_EQ(count_logged("[Scheduler] Interrupted active break detected on startup!"), 1);
    run_for(second);
    ASSERT_EQ(window_service.created.size(), 1u);
    // The same URL means the same end time: a break stopped 10 seconds in still ends 120 seconds
    // after its first start, however long the scheduler was down.
    EXPECT_EQ(window_service.created[0].options.url, url);
    EXPECT_EQ(scheduler->state().active_break_session, session);
    EXPECT_EQ(audio.plays, 0);

    // Started again after the end: nothing to show, the end is logged and stored.
    clock.set(session.ends_at);
    window_service.created.clear();
    restart();
    EXPECT_EQ(count_logged("[Scheduler] Active break naturally completed during downtime."), 1);
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    run_for(2 * second);
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(audio.plays, 0);
}

TEST_F(SchedulerSessions, ShutdownForgetsTheBreakButKeepsTheDueTimes) {
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const json times = stored_state()["nextTriggerTimes"];

    bool done = false;
    // The check sits inside the callback because the order matters: the cleared session must be in
    // the store before the caller is told that shutdown is done, since the caller may exit right
    // then.
    scheduler->shutdown([&] {
        done = true;
        EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(count_logged("[Scheduler] Intentional shutdown requested. Clearing active break state."), 1);
    EXPECT_EQ(stored_state()["nextTriggerTimes"], times);
    // Both repeating timers, of one and of five seconds, must be stopped, or a tick could still
    // act on the state after shutdown.
    EXPECT_EQ(timers.running_with_period(1000), 0);
    EXPECT_EQ(timers.running_with_period(5000), 0);

    window_service.created.clear();
    restart();
    run_for(2 * second);
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(count_logged("[Scheduler] Interrupted active break detected on startup!"), 0);
    // The trigger had already moved the due time 45 minutes on and shutdown kept it, so the break
    // neither returns as interrupted nor comes due again at the restart.
    EXPECT_EQ(stored_state()["nextTriggerTimes"], times);
}

TEST_F(SchedulerSessions, WindowThatCannotBeMadeCountsAsGoneAndIsTriedAgain) {
    settings->update({{"displayTarget", "all"}});
    window_service.monitors = three_monitors();
    window_service.failing_labels = {"break_window_1"};
    start_with_first_break_due(json::array({make_break("water", 45)}));

    // The set stops at the failed window; the one made before it is closed again. The failure
    // has its own line: nothing was killed.
    EXPECT_EQ(created_labels(), (std::vector<std::string>{"break_window_0", "break_window_1"}));
    EXPECT_TRUE(window_service.open_labels().empty());
    EXPECT_EQ(count_logged("[Scheduler] Break window break_window_1 could not be created: no such monitor"), 1);
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              0);

    // Once creation works again, the next tick opens the whole set from the first label, not just
    // the missing windows. The session was kept meanwhile, so the start sound is not repeated.
    window_service.failing_labels.clear();
    window_service.created.clear();
    run_for(second);
    EXPECT_EQ(created_labels(), (std::vector<std::string>{"break_window_0", "break_window_1", "break_window_2"}));
    EXPECT_EQ(window_service.open_labels().size(), 3u);
    EXPECT_EQ(audio.plays, 1);
}

TEST_F(SchedulerSessions, ABreakNobodySawEndsWithoutTheEndSound) {
    struct Case {
        const char* why;
        bool fails;  // the window cannot be made
        bool shown;  // the window server reported it made
        int plays;   // start sound, and the end sound only for a break that was on screen
    };
    const std::vector<Case> cases{
        {"shown, then closed after the lock", false, true, 2},
        {"never made: its creation failed, with no lock", true, false, 1},
        {"requested but never on screen", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        window_service.shows_windows = c.shown;
        window_service.failing_labels.clear();
        if (c.fails) window_service.failing_labels = {"break_window_0"};
        // A lock of 0 lets the loss of the window, or its failed creation, end the break at once.
        // With a lock it would be kept and tried again at the next tick, and the question of the
        // end sound would not arise here.
        start_with_first_break_due(json::array({make_break("water", 45, {{"skipAfterSeconds", 0}})}));
        if (!c.fails) {
            run_for(10 * second);
            window_service.destroy("break_window_0");
        }
        EXPECT_FALSE(scheduler->state().active_break_session);
        EXPECT_EQ(audio.plays, c.plays);
    }
    window_service.shows_windows = true;
}

TEST_F(SchedulerSessions, TickWaitsWhileTheMonitorsAreListed) {
    // The listing's answer is held in pending_listing until the test calls it. Meanwhile the
    // session exists and has played its sound but has no window, which looks just like a bypass;
    // the ticks must wait and not start a second opening.
    window_service.defer_listing = true;
    start_with_first_break_due(json::array({make_break("water", 45), make_break("walk", 46)}));
    EXPECT_TRUE(window_service.created.empty());

    run_for(5 * second);
    EXPECT_TRUE(window_service.created.empty());
    EXPECT_EQ(audio.plays, 1);

    window_service.defer_listing = false;
    window_service.pending_listing(std::vector<windows::Monitor>{});
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
    // The opening is over: later ticks neither list again nor open a second set.
    run_for(5 * second);
    EXPECT_EQ(created_labels(), std::vector<std::string>{"break_window_0"});
}

TEST_F(SchedulerSessions, ChangedDisplaysDuringABreakArePlacedAgainWithTheSameTimes) {
    window_service.confirm_closes_later = true;
    settings->update({{"displayTarget", "all"}});
    auto monitors = three_monitors();
    window_service.monitors = std::vector<windows::Monitor>{monitors[0], monitors[1]};
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const BreakSession session = *scheduler->state().active_break_session;
    const std::string url = window_service.created.at(0).options.url;
    run_for(5 * second);

    // Only a size changed: full-screen windows follow by themselves.
    window_service.created.clear();
    auto resized = std::vector<windows::Monitor>{monitors[0], monitors[1]};
    resized[1].width = 3840;
    window_service.monitors_changed.emit(resized);
    EXPECT_TRUE(window_service.created.empty());

    // The third monitor adds a window, and the whole set is replaced, not just extended. The new
    // windows take the labels break_window_0 and break_window_1 again, so the late close reports
    // below name labels that are in use by the new set and must not be applied to it.
    window_service.monitors_changed.emit(monitors);
    EXPECT_EQ(created_labels(), (std::vector<std::string>{"break_window_0", "break_window_1", "break_window_2"}));
    for (const auto& window : window_service.created) EXPECT_EQ(window.options.url, url);
    EXPECT_EQ(window_service.created[2].options.monitor, "DP-2");
    EXPECT_EQ(audio.plays, 1);
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              0);
    EXPECT_EQ(scheduler->state().active_break_session, session);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");

    // The old windows' closes are confirmed after the new set exists: they end nothing.
    window_service.confirm_closes();
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              0);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(window_service.open_labels().size(), 3u);

    // The new set is the one that counts.
    run_for(30 * second);
    window_service.destroy("break_window_2");
    EXPECT_FALSE(scheduler->state().active_break_session);
    EXPECT_EQ(audio.plays, 2);
}

// A page that never closes its window (it could not run: no descriptors, a blank view) does not
// hold the screen: a few seconds after the end the core closes every window itself, and the break
// ends as completed.
TEST_F(SchedulerSessions, TheCoreClosesBreakWindowsThatTheirPagesLeaveOpenAfterTheEnd) {
    settings->update({{"displayTarget", "all"}});
    window_service.monitors = three_monitors();
    start_with_first_break_due(json::array({make_break("water", 45)}));
    std::vector<history::BreakOutcome> outcomes;
    scheduler->outcomes.subscribe([&](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
    const BreakSession session = *scheduler->state().active_break_session;

    // The clock stops one millisecond short of the grace period, where all windows must still be
    // open, and the next step lands on the deadline itself. The grace leaves the pages time to
    // close their own windows first.
    run_until(session.ends_at + end_grace_milliseconds - 1);
    EXPECT_EQ(window_service.open_labels().size(), 3u);
    EXPECT_TRUE(scheduler->state().active_break_session);
    run_for(1);
    EXPECT_TRUE(window_service.open_labels().empty());
    EXPECT_FALSE(scheduler->state().active_break_session);
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    EXPECT_TRUE(scheduler->status().active_break().is_null());
    EXPECT_EQ(audio.plays, 2);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, history::Outcome::taken);
    EXPECT_EQ(count_logged("[Scheduler] A break window was still open after its break ended. Closing it."), 1);

    // Windows opened again for a break under way are closed at the same end.
    start_with_first_break_due(json::array({make_break("water", 45)}));
    const BreakSession second_session = *scheduler->state().active_break_session;
    window_service.destroy("break_window_1");  // an escape: all three come back at the next tick
    run_for(second);
    EXPECT_EQ(window_service.open_labels().size(), 3u);
    // The deadline is counted from the session's end, not from the moment the windows were opened
    // again, so the escape does not keep them on screen any longer.
    run_until(second_session.ends_at + end_grace_milliseconds);
    EXPECT_TRUE(window_service.open_labels().empty());
    EXPECT_FALSE(scheduler->state().active_break_session);
}

}  // namespace
}  // namespace calmora::scheduler::testing
