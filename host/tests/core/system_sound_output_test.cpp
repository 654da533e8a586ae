#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "core/system/sound_output_pulse.hpp"
#include "test_support.hpp"

using calmora::Status;
using calmora::system::PulseSoundOutput;
using calmora::testing::EnvironmentOverride;
using calmora::testing::run_until;

namespace {

// A server address where nothing listens; naming it also keeps the client from spawning a server.
constexpr const char* absent_server = "unix:/nonexistent/calmora-test-pulse";

}  // namespace

TEST(SoundOutput, FailureToConnectReachesTheMainLoop) {
    EnvironmentOverride server("PULSE_SERVER", absent_server);
    PulseSoundOutput output;
    EXPECT_EQ(output.sample_rate(), 48000);

    struct Outcome {
        Status status;
        std::thread::id thread;
    };
    std::vector<Outcome> outcomes;
    // Overlapping sounds are independent streams; each one reports.
    const auto record = [&](Status status) { outcomes.push_back({std::move(status), std::this_thread::get_id()}); };
    for (int sound = 0; sound < 2; ++sound) output.play(std::vector<float>(4800, 0.0f), record);
    ASSERT_TRUE(run_until([&] { return outcomes.size() == 2; }));
    for (const auto& outcome : outcomes) {
        ASSERT_FALSE(outcome.status.ok());
        EXPECT_FALSE(outcome.status.error().empty());
        // The library, opened with the first sound, was there: it is the server that is missing.
        EXPECT_EQ(outcome.status.error().find("libpulse"), std::string::npos) << outcome.status.error();
        EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    }
}

TEST(SoundOutput, DestroyedOutputNeverCallsBack) {
    EnvironmentOverride server("PULSE_SERVER", absent_server);
    bool called = false;
    {
        PulseSoundOutput output;
        output.play(std::vector<float>(4800, 0.0f), [&](Status) { called = true; });
        // Let the failed stream queue its report on the loop first, so that the report is
        // already waiting when the output goes away.
        for (int wait = 0; wait < 20000 && !g_main_context_pending(nullptr); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(g_main_context_pending(nullptr));
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(called);
}
