/*
 * Checks how idle time is answered when sources fail: X11 without a usable display, the system's
 * own source with no display at all, and a chooser that asks its sources in order. Scripted
 * sources with fixed answers and call counters stand in for real ones, which shows both the chosen
 * answer and who was asked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/system/idle_time_linux.hpp"
#include "test_support.hpp"

using calmora::Error;
using calmora::Result;
using calmora::system::FirstAvailableIdleTimeSource;
using calmora::system::IdleTimeSource;
using calmora::testing::EnvironmentOverride;

namespace {

// Answers `answer`, or fails when it is empty, and counts the calls.
class ScriptedSource final : public IdleTimeSource {
public:
    ScriptedSource(std::optional<std::int64_t> answer, int* calls) : m_answer(answer), m_calls(calls) {}
    Result<std::int64_t> idle_milliseconds() override {
        // Counted before the answer is looked at, so a failing call counts too.
        ++*m_calls;
        if (!m_answer) return Error{"no"};
        return *m_answer;
    }

private:
    std::optional<std::int64_t> m_answer;
    int* m_calls;
};

}  // namespace

TEST(IdleTime, X11WithoutDisplayAnswersAnError) {
    EnvironmentOverride display("DISPLAY", nullptr);
    calmora::system::X11IdleTimeSource source;
    // The second call must fail in the same way as the first, with the source still usable after a
    // failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto idle = source.idle_milliseconds();
        ASSERT_FALSE(idle.ok());
        EXPECT_NE(idle.error().find("DISPLAY"), std::string::npos) << idle.error();
    }
}

TEST(IdleTime, X11WithUnreachableDisplayAnswersAnError) {
    EnvironmentOverride display("DISPLAY", ":4093");  // no server listens there
    calmora::system::X11IdleTimeSource source;
    auto idle = source.idle_milliseconds();
    ASSERT_FALSE(idle.ok());
    EXPECT_NE(idle.error().find(":4093"), std::string::npos) << idle.error();
}

TEST(IdleTime, WithoutAnyDisplayTheSystemSourceCannotTell) {
    EnvironmentOverride display("DISPLAY", nullptr);
    EnvironmentOverride wayland("WAYLAND_DISPLAY", nullptr);
    EnvironmentOverride session("XDG_SESSION_TYPE", nullptr);
    auto source = calmora::system::make_system_idle_time_source();
    auto idle = source->idle_milliseconds();
    ASSERT_FALSE(idle.ok());
    EXPECT_EQ(idle.error(), "the system cannot report the idle time");
}

TEST(IdleTime, FirstSourceThatAnswersWins) {
    struct Case {
        std::vector<std::optional<std::int64_t>> answers;  // nullopt: that source fails
        std::optional<std::int64_t> expected;
        // Expected calls for each source, in order; 0 means it was not asked.
        std::vector<int> calls;
    };
    // With {nullopt, 42} the first fails and the second answers, so the calls are {1, 1}; with {7,
    // 42} the chooser stops at 7 and the calls are {1, 0}. Zero is a valid answer, not a failure.
    // An empty list ends in the same error as a list where all fail.
    const std::vector<Case> cases = {
        {{std::nullopt, 42}, 42, {1, 1}},
        {{7, 42}, 7, {1, 0}},
        {{0, 42}, 0, {1, 0}},
        {{std::nullopt, std::nullopt}, std::nullopt, {1, 1}},
        {{}, std::nullopt, {}},
    };
    for (const auto& entry : cases) {
        // Sized once and not grown afterwards, because the sources keep pointers to its elements.
        std::vector<int> calls(entry.answers.size(), 0);
        std::vector<std::unique_ptr<IdleTimeSource>> sources;
        for (std::size_t index = 0; index < entry.answers.size(); ++index)
            sources.push_back(std::make_unique<ScriptedSource>(entry.answers[index], &calls[index]));
        FirstAvailableIdleTimeSource chooser(std::move(sources));
        auto idle = chooser.idle_milliseconds();
        if (entry.expected) {
            ASSERT_TRUE(idle.ok());
            EXPECT_EQ(*idle, *entry.expected);
        } else {
            ASSERT_FALSE(idle.ok());
            EXPECT_EQ(idle.error(), "the system cannot report the idle time");
        }
        EXPECT_EQ(calls, entry.calls);
    }
}
