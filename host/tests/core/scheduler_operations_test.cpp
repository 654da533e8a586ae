/*
 * Drives the scheduler the way the pages do, by named operations with JSON arguments sent through
 * the bridge router, and checks the answers and the status events that come back. The operations
 * are registered on a scheduler that is already started, and requests are sent in the name of the
 * "tray" window. The events recorded by the window service show how often the pages are told of a
 * change.
 */
#include "core/app/permissions.hpp"
#include "core/scheduler/scheduler_operations.hpp"
#include "scheduler_fixture.hpp"

#include <fstream>
#include <sstream>

namespace calmora::scheduler::testing {
namespace {

class SchedulerOperations : public SchedulerTest {
protected:
    // The router is a member with its own initializer, so it is ready before this body runs,
    // although it is declared further down.
    SchedulerOperations() {
        set_breaks(json::array({make_break("water", 45)}));
        start();
        register_scheduler_operations(router, *scheduler, window_service);
    }

    // Turns the router's callback into a return value. The callback writes to a local variable by
    // reference, so this suits only operations that answer before dispatch returns; one that has
    // not answered by then gives the error "no answer".
    Result<json> call(const std::string& op, const json& args = json::object()) {
        std::optional<Result<json>> answer;
        router.dispatch({"tray", windows::page_origin}, op, args,
                        [&](Result<json> result) { answer.emplace(std::move(result)); });
        if (!answer) return Error{"no answer"};
        return *answer;
    }

    // Counts since the events were last cleared, so a test clears them before the step it
    // measures.
    int status_events() const {
        return static_cast<int>(std::count_if(window_service.events.begin(), window_service.events.end(),
                                              [](const auto& event) { return event.first == "scheduler-status"; }));
    }

    windows::BridgeRouter router{app::permission_table()};
};

TEST_F(SchedulerOperations, StatusPauseAndResume) {
    auto status = call("scheduler.status");
    ASSERT_TRUE(status.ok()) << status.error();
    // Compares the whole object, so a key added, dropped or renamed fails here too. No time has
    // passed since the start, which leaves the full 45 * 60 = 2700 seconds.
    EXPECT_EQ(*status, (json{{"nextBreak", breaks->breaks()[0]},
                             {"nextBreakAt", clock.now() + 45 * minute},
                             {"remainingSeconds", 2700.0},
                             {"activeBreak", nullptr},
                             {"isPaused", false},
                             {"isIdle", false},
                             {"pauseExpiration", nullptr},
                             {"heldFor", nullptr},
                             {"countedWhileAway", false}}));

    // "Pause for today": twelve hours from now, not until midnight.
    auto paused = call("scheduler.pause", {{"seconds", 43200}});
    ASSERT_TRUE(paused.ok()) << paused.error();
    EXPECT_EQ((*paused)["isPaused"], true);
    EXPECT_EQ((*paused)["pauseExpiration"], clock.now() + 43200 * second);

    // A second pause replaces the first one: the end twelve hours away is gone and the pause is
    // now open-ended.
    auto without_end = call("scheduler.pause", json::object());
    ASSERT_TRUE(without_end.ok());
    EXPECT_TRUE((*without_end)["pauseExpiration"].is_null());

    // The bad argument is refused with an error that names it and both types, and the pause
    // already running stays in force.
    auto wrong = call("scheduler.pause", {{"seconds", "an hour"}});
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), "invalid args `seconds`: expected a number, found string");
    EXPECT_TRUE(scheduler->status().is_paused());

    auto resumed = call("scheduler.resume");
    ASSERT_TRUE(resumed.ok());
    EXPECT_EQ((*resumed)["isPaused"], false);
}

TEST_F(SchedulerOperations, ShutdownAnswersAfterTheStateIsOnDisk) {
    start_with_first_break_due(breaks->breaks());
    // Registered again so that the operations act on the scheduler as it stands after the start
    // above.
    register_scheduler_operations(router, *scheduler, window_service);
    // The file must hold a session beforehand, or finding none after the shutdown would prove
    // nothing.
    ASSERT_FALSE(json::parse(std::ifstream(directory() /
                                           model::store_file_name))["calmora_schedule_state_v1"]["activeBreakSession"]
                     .is_null());

    bool answered = false;
    router.dispatch({"tray", windows::page_origin}, "scheduler.shutdown", json::object(), [&](Result<json> result) {
        answered = true;
        ASSERT_TRUE(result.ok());
        // Read inside the callback, because the order is the point: the cleared session must be on
        // disk by the time the answer arrives.
        const json file = json::parse(std::ifstream(directory() / model::store_file_name));
        EXPECT_TRUE(file["calmora_schedule_state_v1"]["activeBreakSession"].is_null());
    });
    // Without this, a callback that never ran would skip its checks and the test would still pass.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(scheduler->initialized());
}

TEST_F(SchedulerOperations, EveryStatusChangeReachesThePagesOnce) {
    window_service.events.clear();
    run_for(second);
    ASSERT_EQ(status_events(), 1);
    EXPECT_EQ(window_service.events.back().second, (json{{"status", scheduler->status().to_json()}}));
    EXPECT_EQ(window_service.events.back().second["status"]["remainingSeconds"], 2699.0);

    // Due: the remaining time, the active break and the next break change in one tick, told once.
    window_service.events.clear();
    run_until(entry("water"));
    window_service.events.clear();
    run_for(second);
    EXPECT_EQ(status_events(), 0);  // nothing changes while the break is shown

    ASSERT_TRUE(call("scheduler.pause", {{"seconds", 60}}).ok());
    EXPECT_EQ(status_events(), 1);
    // The clock stands still between the two calls, so the pause ends at the same instant and the
    // status is equal to the one already sent.
    ASSERT_TRUE(call("scheduler.pause", {{"seconds", 60}}).ok());
    EXPECT_EQ(status_events(), 1);  // the same pause again changes nothing
}

}  // namespace
}  // namespace calmora::scheduler::testing
