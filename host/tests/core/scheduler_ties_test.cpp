// Breaks that meet. The presets' intervals are multiples of 15 minutes from one start, so their
// due times often fall together; a break that comes due while another is on screen still gets its
// turn, and over a working day every break runs about as often as its interval allows.

#include <cmath>

#include "scheduler_fixture.hpp"

#include "core/model/defaults.hpp"

namespace calmora::scheduler::testing {
namespace {

class SchedulerTies : public SchedulerTest {};

TEST_F(SchedulerTies, OverADayWithThePresetsEveryBreakRunsAboutAsOftenAsItsIntervalAllows) {
    struct Case {
        const char* name;
        bool skip_once_allowed;  // else the pages never close their windows, and the core does
    };
    for (const Case& c : {Case{"breaks run to their end", false}, Case{"breaks are skipped once allowed", true}}) {
        SCOPED_TRACE(c.name);
        const json presets = model::defaults().at("presets");
        set_breaks(presets);
        set_stored_state(json::object());
        restart();
        logged.clear();

        constexpr int day_minutes = 8 * 60;
        for (int s = 0; s < day_minutes * 60; ++s) {
            run_for(second);
            const auto& session = scheduler->state().active_break_session;
            if (c.skip_once_allowed && session && clock.now() >= session->skip_allowed_at &&
                !scheduler->status().active_break().is_null())
                window_service.destroy("break_window_0");
        }

        for (const auto& preset : presets) {
            const std::string name = preset.at("name");
            const std::int64_t interval = preset.at("intervalMinutes");
            const int shown = count_logged("[Scheduler] Triggering break: " + name);
            const int covered = count_logged("[Scheduler] " + name +
                                             " came due during a break at least as long. Counting it as taken.");
            const int allowed = day_minutes / static_cast<int>(interval);
            std::cout << c.name << ": " << name << " shown " << shown << ", covered " << covered << ", allowed "
                      << allowed << "\n";
            EXPECT_GE(shown + covered, allowed - 1) << name;
            EXPECT_LE(shown + covered, allowed) << name;
        }
    }
}

// A break due at the same moment as a shorter one waits for it and comes 30 seconds after it;
// one no longer than the shown break is counted as taken with it and keeps its own grid.
TEST_F(SchedulerTies, ALongerBreakFollowsTheShownOneAndAShorterOneIsCoveredByIt) {
    set_breaks(json::array({make_break("water", 45, {{"durationSeconds", 120}}),
                            make_break("eyes", 15, {{"durationSeconds", 60}}),
                            make_break("stretch", 45, {{"durationSeconds", 180}})}));
    const Instant due = clock.now() + second;
    set_stored_state(
        json{{"nextTriggerTimes", {{"water", due}, {"eyes", due}, {"stretch", due}}}, {"activeBreakSession", nullptr}});
    restart();
    run_until(due);
    ASSERT_EQ(scheduler->status().active_break()["id"], "water");
    EXPECT_EQ(next_id(), "water");  // the earlier break in the list, as before

    run_until(due + 120 * second);
    window_service.destroy("break_window_0");  // its page closes it at the end
    EXPECT_TRUE(scheduler->status().active_break().is_null());
    EXPECT_EQ(entry("eyes"), due + 15 * minute);
    EXPECT_EQ(entry("stretch"), due + 150 * second);
    EXPECT_EQ(next_id(), "stretch");
    run_until(due + 150 * second);
    EXPECT_EQ(scheduler->status().active_break()["id"], "stretch");
}

}  // namespace
}  // namespace calmora::scheduler::testing
