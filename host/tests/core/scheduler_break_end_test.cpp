// How a break on screen may end before its time: postponed from its window (and back after the
// chosen minutes, a limited number of times in a row), or, for a strict break, not at all. And a
// break that comes due while the person types: it waits for a pause.

#include "scheduler_fixture.hpp"

#include "core/app/permissions.hpp"
#include "core/scheduler/scheduler_operations.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerBreakEnd : public SchedulerTest {
protected:
    // The first break of `list` on screen, and every outcome from then on in `outcomes`.
    void begin_with_first_break_due(const json& list) {
        start_with_first_break_due(list);
        scheduler->outcomes.subscribe([this](const history::BreakOutcome& outcome) { outcomes.push_back(outcome); });
    }
    std::string last_url() const { return window_service.created.back().options.url; }
    bool on_screen() const { return !scheduler->status().active_break().is_null(); }

    std::vector<history::BreakOutcome> outcomes;
};

TEST_F(SchedulerBreakEnd, WithTheDefaultsNothingIsOfferedAndTheWindowsAddressIsAsBefore) {
    begin_with_first_break_due(json::array({make_break("water", 45)}));
    ASSERT_TRUE(on_screen());
    EXPECT_EQ(scheduler->postpone_offer(), std::nullopt);
    EXPECT_FALSE(scheduler->postpone_break());
    EXPECT_TRUE(on_screen());
    EXPECT_EQ(last_url().find("postpone"), std::string::npos);
    EXPECT_EQ(last_url().find("strict"), std::string::npos);
    EXPECT_FALSE(stored_state()["activeBreakSession"].contains("strict"));
}

TEST_F(SchedulerBreakEnd, APostponedBreakClosesEveryWindowAndComesBackAfterTheChosenMinutes) {
    settings->update({{"allowPostponing", true}, {"postponeMinutes", 7}, {"displayTarget", "all"}});
    window_service.monitors = {{"DP-1", 0, 0, 1920, 1080, 1.0, true}, {"DP-2", 1920, 0, 1920, 1080, 1.0, false}};
    begin_with_first_break_due(json::array({make_break("water", 45, {{"name", "Water"}})}));
    ASSERT_EQ(window_service.created.size(), 2u);
    EXPECT_NE(last_url().find("&postpone=7"), std::string::npos) << last_url();
    const Instant postponed_at = clock.now() + 10 * second;
    run_until(postponed_at);
    const int start_sounds = audio.plays;

    ASSERT_TRUE(scheduler->postpone_break());
    EXPECT_FALSE(on_screen());
    EXPECT_FALSE(scheduler->state().active_break_session);
    EXPECT_TRUE(stored_state()["activeBreakSession"].is_null());
    EXPECT_TRUE(window_service.open_labels().empty());
    EXPECT_EQ(entry("water"), postponed_at + 7 * minute);
    EXPECT_EQ(audio.plays, start_sounds) << "a postponed break is not over: no end sound";
    EXPECT_EQ(count_logged("[Scheduler] Postponed Water for 7 minutes."), 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, history::Outcome::postponed);
    EXPECT_EQ(outcomes[0].break_id, "water");
    EXPECT_EQ(outcomes[0].at, postponed_at);

    // Nothing is bypassed and nothing reopens; the same break comes back on time.
    window_service.created.clear();
    run_until(postponed_at + 7 * minute - second);
    EXPECT_TRUE(window_service.created.empty());
    run_until(postponed_at + 7 * minute);
    ASSERT_EQ(window_service.created.size(), 2u);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(audio.plays, start_sounds + 1) << "it starts as a break starts";
    EXPECT_EQ(count_logged("[Scheduler] Found activeBreakSession without a window. Respawning instantly!"), 0);
}

TEST_F(SchedulerBreakEnd, TheCountLimitTakesTheControlAwayUntilTheBreakIsShownToItsEnd) {
    settings->update({{"allowPostponing", true}, {"postponesInARow", 2}});
    begin_with_first_break_due(json::array({make_break("water", 45)}));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(on_screen());
        EXPECT_NE(last_url().find("&postpone=5"), std::string::npos);
        ASSERT_TRUE(scheduler->postpone_break());
        run_for(5 * minute);
    }
    // The third time the break is on screen it cannot be postponed.
    ASSERT_TRUE(on_screen());
    EXPECT_EQ(last_url().find("postpone"), std::string::npos) << last_url();
    EXPECT_EQ(scheduler->postpone_offer(), std::nullopt);
    EXPECT_FALSE(scheduler->postpone_break());
    EXPECT_TRUE(on_screen());

    // Shown to its end (its page closes its window), the break may be postponed again the next time.
    run_for(2 * minute);
    window_service.destroy("break_window_0");
    EXPECT_FALSE(on_screen());
    run_until(entry("water"));
    ASSERT_TRUE(on_screen());
    EXPECT_EQ(scheduler->postpone_offer(), 5);
}

// The break window asks the core; the core's rule answers, whatever the window shows.
TEST_F(SchedulerBreakEnd, TheBridgeOperationPostponesOnlyWhereTheSchedulerOffersIt) {
    begin_with_first_break_due(json::array({make_break("water", 45)}));
    windows::BridgeRouter router(app::permission_table());
    register_scheduler_operations(router, *scheduler, window_service);
    auto postpone = [&] {
        std::optional<Result<json>> answer;
        router.dispatch({"break_window_0", windows::page_origin}, "scheduler.postpone", json::object(),
                        [&](Result<json> result) { answer.emplace(std::move(result)); });
        return answer.value_or(Result<json>(Error{"no answer"}));
    };
    EXPECT_FALSE(postpone().ok()) << "postponing is off";
    EXPECT_TRUE(on_screen());
    settings->update({{"allowPostponing", true}});
    const auto answer = postpone();
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(answer->at("activeBreak").is_null());
    EXPECT_FALSE(on_screen());
    EXPECT_FALSE(postpone().ok()) << "nothing on screen";
}

TEST_F(SchedulerBreakEnd, AStrictBreakCannotBeEndedEarlyByAnyWayOut) {
    settings->update({{"strictBreaks", true}, {"allowPostponing", true}});
    begin_with_first_break_due(json::array({make_break("water", 45, {{"skipAfterSeconds", 0}})}));
    const Instant started = clock.now();
    ASSERT_TRUE(on_screen());
    const BreakSession session = *scheduler->state().active_break_session;
    EXPECT_TRUE(session.strict);
    EXPECT_EQ(session.skip_allowed_at, session.ends_at) << "the break's own lock of 0 does not count";
    EXPECT_EQ(stored_state()["activeBreakSession"]["strict"], true);
    // The window says it is strict, offers no postpone, and keeps the keyboard to the end.
    EXPECT_NE(last_url().find("&strict=1"), std::string::npos) << last_url();
    EXPECT_EQ(last_url().find("postpone"), std::string::npos) << last_url();
    EXPECT_EQ(window_service.created.back().options.held_until, session.ends_at);
    EXPECT_EQ(scheduler->postpone_offer(), std::nullopt);
    EXPECT_FALSE(scheduler->postpone_break());
    EXPECT_FALSE(scheduler->may_end_break_now());

    // No snooze of another break meanwhile.
    set_breaks(json::array({make_break("water", 45, {{"skipAfterSeconds", 0}}), make_break("eyes", 20)}));
    const Instant eyes_due = entry("eyes");
    scheduler->snooze("eyes");
    EXPECT_EQ(entry("eyes"), eyes_due);

    // The page closing its window (Escape, Enter or a skip button that is not there) is an escape:
    // the break comes back at once with the same times, and is not logged as skipped.
    run_for(40 * second);
    window_service.destroy("break_window_0");
    EXPECT_EQ(count_logged("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned."),
              1);
    window_service.created.clear();
    run_for(second);
    ASSERT_EQ(window_service.created.size(), 1u);
    EXPECT_EQ(scheduler->state().active_break_session, session);
    for (const auto& outcome : outcomes) EXPECT_NE(outcome.outcome, history::Outcome::skipped);

    // A pause from the tray still works: it takes hold after the break.
    scheduler->pause_scheduler(3600);
    EXPECT_TRUE(scheduler->status().is_paused());

    // Strict across a restart too.
    restart();
    run_for(second);
    ASSERT_TRUE(scheduler->state().active_break_session);
    EXPECT_TRUE(scheduler->state().active_break_session->strict);
    EXPECT_NE(last_url().find("&strict=1"), std::string::npos);

    run_until(started + 120 * second);
    EXPECT_TRUE(scheduler->may_end_break_now());
}

// A stored strict session stays locked to its end, whatever lock was stored with it; a session
// stored without the flag (every session stored so far) reads and writes as it always did.
TEST(StoredSessions, StrictnessIsReadBackAndOnlyWrittenForAStrictBreak) {
    const json strict{
        {"breakId", "water"}, {"startedAt", 1000}, {"endsAt", 121000}, {"skipAllowedAt", 1000}, {"strict", true}};
    const json plain{{"breakId", "water"}, {"startedAt", 1000}, {"endsAt", 121000}, {"skipAllowedAt", 31000}};
    const auto read = [](const json& session) {
        return ScheduleState::from_json(json{{"nextTriggerTimes", json::object()}, {"activeBreakSession", session}});
    };
    const ScheduleState strict_state = read(strict);
    ASSERT_TRUE(strict_state.active_break_session);
    EXPECT_TRUE(strict_state.active_break_session->strict);
    EXPECT_EQ(strict_state.active_break_session->skip_allowed_at, 121000);
    EXPECT_FALSE(strict_state.active_break_session->may_end_at(120999));
    EXPECT_TRUE(strict_state.active_break_session->may_end_at(121000));
    EXPECT_EQ(strict_state.to_json()["activeBreakSession"]["strict"], true);

    const ScheduleState plain_state = read(plain);
    ASSERT_TRUE(plain_state.active_break_session);
    EXPECT_FALSE(plain_state.active_break_session->strict);
    EXPECT_TRUE(plain_state.active_break_session->may_end_at(31000));
    EXPECT_EQ(plain_state.to_json()["activeBreakSession"], plain);
}

TEST_F(SchedulerBreakEnd, TurningStrictBreaksOnLeavesTheBreakOnScreenAsItStarted) {
    begin_with_first_break_due(json::array({make_break("water", 45)}));
    settings->update({{"strictBreaks", true}});
    run_for(30 * second);
    EXPECT_TRUE(scheduler->may_end_break_now()) << "its 30-second lock has run out";
    window_service.destroy("break_window_0");
    EXPECT_FALSE(on_screen());
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.back().outcome, history::Outcome::skipped);
}

// Input as a person types: the last input at `stops_at` (none: never stops), idle time since.
class TypingInput final : public system::IdleTimeSource {
public:
    explicit TypingInput(const FakeClock& clock) : m_clock(clock) {}
    Result<std::int64_t> idle_milliseconds() override {
        if (unknown) return Error{"no idle time here"};
        if (!stops_at || m_clock.now() < *stops_at) return std::int64_t{0};
        return m_clock.now() - *stops_at;
    }
    std::optional<Instant> stops_at;
    bool unknown = false;

private:
    const FakeClock& m_clock;
};

class SchedulerTypingPause : public SchedulerBreakEnd {
protected:
    void start_typing_scheduler() {
        scheduler.emplace(SchedulerServices{clock, timers, *key_value, *settings, *breaks, window_service, audio,
                                            notifier, input, calls, fullscreen});
        scheduler->init();
    }
    TypingInput input{clock};
};

TEST_F(SchedulerTypingPause, ADueBreakWaitsForThreeSecondsOfRestAndNeverMoreThanThirtySeconds) {
    struct Case {
        const char* name;
        bool waiting;
        std::optional<Instant> input_stops;  // after the due time; none: never
        bool unknown;
        Instant opens_after;
    };
    const Case cases[] = {
        {"input stops a second after the due time", true, 1 * second, false, 4 * second},
        {"input stops twenty seconds after", true, 20 * second, false, 23 * second},
        {"input never stops", true, std::nullopt, false, 30 * second},
        {"input stops 28 s after: the cap comes first", true, 28 * second, false, 30 * second},
        {"input had rested before the due time", true, -5 * second, false, 0},
        {"the system cannot tell", true, std::nullopt, true, 0},
        {"the setting is off", false, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.reset();
        make_model();
        set_breaks(json::array({make_break("water", 45, {{"name", "Water"}})}));
        const Instant due = clock.now() + 10 * second + 300;
        set_stored_state(json{{"nextTriggerTimes", {{"water", due}}}, {"activeBreakSession", nullptr}});
        settings->update({{"waitForTypingPause", c.waiting}, {"idleEnabled", false}, {"workingHours", open_hours()}});
        input.stops_at = c.input_stops ? std::optional<Instant>(due + *c.input_stops) : std::nullopt;
        input.unknown = c.unknown;
        window_service.created.clear();
        logged.clear();
        start_typing_scheduler();

        if (c.opens_after > 0) {
            run_until(due + c.opens_after - 1);
            EXPECT_TRUE(window_service.created.empty()) << "opened early";
            EXPECT_EQ(count_logged("[Scheduler] Waiting for a pause in typing before Water."), 1);
        }
        run_until(due + c.opens_after);
        EXPECT_EQ(window_service.created.size(), 1u) << "not open when due";
        // The next break of this kind waits afresh.
        scheduler.reset();
        for (const auto& label : window_service.open_labels()) window_service.destroy(label);
    }
}

}  // namespace
}  // namespace calmora::scheduler::testing
