#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "core/system/sound_output_pulse.hpp"

using calmora::Status;
using calmora::system::PulseSoundOutput;

namespace {

class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentOverride() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

template <typename Predicate>
bool run_until(Predicate finished) {
    bool expired = false;
    const guint guard = g_timeout_add_seconds(
        20, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &expired);
    while (!finished() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(guard);
    return finished();
}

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
    for (int sound = 0; sound < 2; ++sound)
        output.play(std::vector<float>(4800, 0.0f),
                    [&](Status status) { outcomes.push_back({std::move(status), std::this_thread::get_id()}); });
    ASSERT_TRUE(run_until([&] { return outcomes.size() == 2; }));
    for (const auto& outcome : outcomes) {
        ASSERT_FALSE(outcome.status.ok());
        EXPECT_FALSE(outcome.status.error().empty());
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
