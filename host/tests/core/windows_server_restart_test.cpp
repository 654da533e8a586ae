// The window manager and the window server's life: restarts of one that fails, and its end once
// no window is on screen. Real processes (small scripts in the server's place) on the real main
// loop, and the delays on timers the test moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/windows/window_manager.hpp"
#include "scheduler_fixture.hpp"
#include "test_support.hpp"

namespace calmora::windows {
namespace {

using calmora::scheduler::testing::FakeClock;
using calmora::scheduler::testing::FakeTimers;
using calmora::scheduler::testing::LogLine;
using calmora::testing::read_file;
using calmora::testing::run_until;
using calmora::testing::TemporaryDirectory;
using calmora::testing::write_file;

constexpr Instant second = 1000;

class WindowServerRestarts : public ::testing::Test {
protected:
    WindowServerRestarts() {
        log::set_sink([this](log::Level level, const std::string& text) { logged.push_back({level, text}); });
        manager.window_events.subscribe([this](const WindowEvent& event) {
            if (event.kind == WindowEventKind::destroyed) destroyed.push_back(event.label);
        });
    }
    ~WindowServerRestarts() override {
        manager.shut_down();
        log::set_sink({});
    }

    // The program started in the window server's place: it counts its starts, then `body`.
    void server_does(const std::string& body) {
        write_file(server, "#!/bin/sh\necho started >> '" + starts_file.string() + "'\n" + body + "\n");
        chmod(server.c_str(), 0755);
    }
    int starts() const {
        const std::string text = read_file(starts_file);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // A started server writes its line on its own time; nothing on our loop tells when.
    bool started_times(int count) const {
        for (int wait = 0; wait < 20000 && starts() < count; ++wait) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(1000);
        }
        return starts() == count;
    }
    void show_main_window() {
        WindowOptions options;
        options.title = "Calmora";
        options.visible = true;
        manager.create_window("main", options);
    }
    bool server_ends() {
        return run_until([&] { return !manager.server_running(); });
    }
    int logged_containing(log::Level level, const std::string& text) const {
        int count = 0;
        for (const auto& line : logged)
            if (line.level == level && line.text.find(text) != std::string::npos) ++count;
        return count;
    }

    TemporaryDirectory directory{"calmora-server"};
    const std::filesystem::path server = directory.path() / "calmora-ui";
    const std::filesystem::path starts_file = directory.path() / "starts";
    FakeClock clock;
    FakeTimers timers{clock};
    std::vector<LogLine> logged;
    std::vector<std::string> destroyed;
    BridgeRouter router{PermissionTable{}};
    WindowManager manager{server, router, timers};
};

TEST_F(WindowServerRestarts, AfterACrashAtOnceThenEachFailureDoublesTheWaitUpToAMinute) {
    server_does("exit 1");
    show_main_window();
    ASSERT_TRUE(manager.server_running());
    ASSERT_TRUE(server_ends());
    EXPECT_EQ(destroyed, std::vector<std::string>{"main"}) << "a failed server takes its windows with it";

    const std::vector<Instant> waits{0, 1, 2, 4, 8, 16, 32, 60, 60};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE("failure " + std::to_string(i + 1));
        EXPECT_EQ(manager.server_failures(), static_cast<int>(i + 1));
        // The window is wanted again at once; the server waits for its turn, on the main loop.
        show_main_window();
        EXPECT_FALSE(manager.server_running());
        if (waits[i] > 0) {
            timers.advance(waits[i] * second - 1);
            EXPECT_FALSE(manager.server_running());
        }
        timers.advance(1);
        ASSERT_TRUE(manager.server_running());
        ASSERT_TRUE(server_ends());
    }
    EXPECT_EQ(starts(), static_cast<int>(waits.size()) + 1);
    EXPECT_EQ(logged_containing(log::Level::warning, "the window server has gone (exited with status 1)"), 1);
}

TEST_F(WindowServerRestarts, AServerThatKeepsRunningEndsTheStreakAndALaterCrashStartsANewOne) {
    server_does("exit 1");
    show_main_window();
    ASSERT_TRUE(server_ends());
    show_main_window();

    // It keeps running (until its connection closes), long enough to count as healthy.
    server_does("exec cat <&3 >/dev/null");
    timers.advance(second);
    ASSERT_TRUE(manager.server_running());
    timers.advance(WindowManager::healthy_run_time.count() * second);
    EXPECT_EQ(manager.server_failures(), 0);
    EXPECT_EQ(logged_containing(log::Level::info, "the window server runs again after 1 failure(s)"), 1);

    // A crash later is the first failure of a new streak: logged again, and the first wait again.
    ASSERT_TRUE(started_times(2));
    kill(manager.server_pid(), SIGKILL);
    ASSERT_TRUE(server_ends());
    EXPECT_EQ(logged_containing(log::Level::warning, "the window server has gone (was killed by signal 9)"), 1);
    EXPECT_EQ(manager.server_failures(), 1);
    show_main_window();
    timers.advance(second);
    EXPECT_TRUE(manager.server_running());
    EXPECT_TRUE(started_times(3));
}

TEST_F(WindowServerRestarts, AServerThatEndsCleanlyOnItsOwnKeepsItsWindowsForTheNext) {
    server_does("exit 0");
    show_main_window();
    ASSERT_TRUE(server_ends());
    EXPECT_TRUE(destroyed.empty());
    EXPECT_TRUE(manager.is_visible("main"));
    EXPECT_EQ(logged_containing(log::Level::warning, "the window server"), 0);

    // The next server comes after the pause and makes the window; nothing had to ask again.
    server_does("exec cat <&3 >/dev/null");
    timers.advance(second);
    EXPECT_TRUE(manager.server_running());
    EXPECT_TRUE(started_times(2));
}

TEST_F(WindowServerRestarts, AMissingServerIsReportedOnceAndTriedAgainLater) {
    show_main_window();
    EXPECT_FALSE(manager.server_running());
    EXPECT_TRUE(manager.restart_pending());
    EXPECT_TRUE(manager.exists("main"));
    timers.advance(0);       // tried again at once
    timers.advance(second);  // and a second later
    EXPECT_EQ(manager.server_failures(), 3);
    EXPECT_EQ(logged_containing(log::Level::error, "cannot start the window server"), 1);

    server_does("exec cat <&3 >/dev/null");
    timers.advance(2 * second);
    EXPECT_TRUE(manager.server_running());
    EXPECT_TRUE(started_times(1));
}

// A server that answers each window's closing as the real one does, so the manager sees it end.
constexpr const char* closing_server = R"(exec python3 -c '
import json, os, struct
def read(n):
    data = b""
    while len(data) < n:
        chunk = os.read(3, n - len(data))
        if not chunk: raise SystemExit(0)
        data += chunk
    return data
while True:
    message = json.loads(read(struct.unpack(">I", read(4))[0]))
    if message["type"] == "close_window":
        reply = json.dumps({"type": "window_destroyed", "window_id": message["window_id"]}).encode()
        os.write(3, struct.pack(">I", len(reply)) + reply)
')";

class WindowServerIdle : public WindowServerRestarts {
protected:
    void show(const std::string& label) {
        WindowOptions options;
        options.visible = true;
        manager.create_window(label, options);
    }
    // Runs the idle time on the moved timers: true when the server was still running just before
    // `seconds` had passed and had been told to end at `seconds`.
    bool ends_after(long long seconds) {
        if (!run_until([&] { return manager.ending_when_idle(); })) return false;
        timers.advance(seconds * second - 1);
        if (!manager.server_running()) return false;
        timers.advance(1);
        return !manager.server_running();
    }
};

TEST_F(WindowServerIdle, EndsSoonOnceEveryWindowIsClosedAndLaterWhileOneIsHiddenOrNoneWasMade) {
    server_does(closing_server);

    // A break's windows closed: nothing is left to reopen.
    show("break_window_0");
    show("break_window_1");
    manager.close("break_window_0");
    manager.close("break_window_1");
    EXPECT_TRUE(ends_after(WindowManager::server_idle_time_holding_nothing.count()));

    // The main window hidden: it may come back at once.
    show("main");
    manager.hide("main");
    EXPECT_TRUE(ends_after(WindowManager::default_server_idle_time.count()));

    // Started ahead of a break whose window has not come yet.
    manager.prepare_for_windows();
    EXPECT_TRUE(ends_after(WindowManager::default_server_idle_time.count()));

    // A break ended while the hidden main window is still held.
    show("main");
    manager.hide("main");
    show("break_window_0");
    manager.close("break_window_0");
    EXPECT_TRUE(ends_after(WindowManager::default_server_idle_time.count()));
}

}  // namespace
}  // namespace calmora::windows
