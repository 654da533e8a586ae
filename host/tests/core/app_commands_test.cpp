#include <gtest/gtest.h>

#include "core/app/commands.hpp"
#include "core/app/permissions.hpp"
#include "core/windows/bridge_router.hpp"
#include "bridge_calls.hpp"

using namespace calmora;
using calmora::testing::call;
using nlohmann::json;

namespace {

class FixedIdleTime final : public system::IdleTimeSource {
public:
    Result<std::int64_t> answer = std::int64_t{0};
    Result<std::int64_t> idle_milliseconds() override { return answer; }
};

class HostCommands : public ::testing::Test {
protected:
    void SetUp() override {
        const auto count_quit = [this] { ++quit_requests; };
        // Tests change `idle_time.answer` after this call and expect the new answer, so the
        // commands must read this very object.
        app::register_host_commands(router, count_quit, idle_time);
    }
    windows::BridgeRouter router{app::permission_table()};
    FixedIdleTime idle_time;
    int quit_requests = 0;
};

}  // namespace

TEST_F(HostCommands, GreetAnswersWithTheNameAndRejectsBadArguments) {
    auto greeted = call(router, "greet", json{{"name", "Ada"}});
    ASSERT_TRUE(greeted.ok);
    EXPECT_EQ(greeted.value, "Hello, Ada! You've been greeted from C++!");

    // In turn: the name is missing, a number, null, and given under another key.
    for (const json& args : {json::object(), json{{"name", 3}}, json{{"name", nullptr}}, json{{"other", "x"}}}) {
        auto rejected = call(router, "greet", args);
        EXPECT_FALSE(rejected.ok) << args.dump();
        EXPECT_NE(rejected.error.find("invalid args"), std::string::npos) << rejected.error;
    }
}

TEST_F(HostCommands, QuitPostsTheRequestAndAnswersNull) {
    auto quit = call(router, "quit_app", nullptr, "tray");
    EXPECT_TRUE(quit.ok);
    EXPECT_TRUE(quit.value.is_null());
    EXPECT_EQ(quit_requests, 1);
}

TEST_F(HostCommands, IdleTimeAnswersMillisecondsOrTheSystemsError) {
    idle_time.answer = std::int64_t{4200};
    EXPECT_EQ(call(router, "get_system_idle_time", nullptr, "break_window_0").value, 4200);
    idle_time.answer = Error{"the system cannot report the idle time"};
    auto failed = call(router, "get_system_idle_time", nullptr);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "the system cannot report the idle time");
}

TEST_F(HostCommands, DispatchRefusesUnknownNamesAndForeignOrigins) {
    struct Case {
        std::string op, label, origin;
        std::string error_part;
    };
    // Names match exactly, case included, and an empty origin is refused like a foreign one.
    const std::vector<Case> cases = {
        {"Quit_App", "main", windows::page_origin, "not found"},
        {"quit", "main", windows::page_origin, "not found"},
        {"quit_app", "main", "https://example.com", "not allowed"},
        {"greet", "main", "", "not allowed"},
    };
    for (const auto& c : cases) {
        // The arguments would suit `greet`, so its refusal comes from the origin.
        auto outcome = call(router, c.op, json{{"name", "x"}}, c.label, c.origin);
        EXPECT_FALSE(outcome.ok) << c.op << " from " << c.label;
        EXPECT_NE(outcome.error.find(c.error_part), std::string::npos) << outcome.error;
    }
    // The refused `quit_app` call must not have reached the callback.
    EXPECT_EQ(quit_requests, 0);
}
