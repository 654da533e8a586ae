/*
 * Checks idle time taken from a Wayland compositor's idle notifications, with a fake compositor
 * and a hand-moved clock so that the expected milliseconds are exact. The source connects when it
 * is first asked, registers one notification, and from then on works out its answer from the idled
 * and resumed events and the clock. Further tests cover the choice of protocol, missing support, a
 * lost connection and the system-wide source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/idle_time_linux.hpp"
#include "fake_compositor.hpp"
#include "test_support.hpp"

namespace calmora::testing {
namespace {

using Protocol = FakeCompositor::Protocol;
using system::WaylandIdleTimeSource;

constexpr const char* socket_name = "calmora-test-wayland";

// A compositor of the tests' own in a private runtime directory, named by the environment as a
// session's compositor would be, and a clock that moves only when a test moves it.
class WaylandIdleTime : public ::testing::Test {
protected:
    void start(std::vector<Protocol> protocols) {
        compositor.reset();  // its socket's name is free again only once it is gone
        compositor = std::make_unique<FakeCompositor>(runtime.path(), socket_name, std::move(protocols));
    }
    // The clock reads the fixture's `now` at each call, so a test moves time by changing that
    // member. The source must not outlive the fixture.
    WaylandIdleTimeSource make_source() {
        return WaylandIdleTimeSource([this] { return now; });
    }
    std::int64_t answer(WaylandIdleTimeSource& source) {
        auto idle = source.idle_milliseconds();
        EXPECT_TRUE(idle.ok()) << idle.error();
        // No expected answer is -1, so a failed call also fails the caller's comparison without
        // reading a missing value.
        return idle.ok() ? *idle : -1;
    }

    TemporaryDirectory runtime{"calmora-wayland"};
    EnvironmentOverride runtime_directory{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    EnvironmentOverride wayland_display{"WAYLAND_DISPLAY", socket_name};
    std::unique_ptr<FakeCompositor> compositor;
    std::int64_t now = 50'000;
};

TEST_F(WaylandIdleTime, CountsFromTheCompositorsIdleNotifications) {
    // `now` runs on from one protocol to the next; only differences count, so the second pass need
    // not start at 50,000.
    for (Protocol protocol : {Protocol::ext_idle_notify, Protocol::kde_idle}) {
        SCOPED_TRACE(protocol == Protocol::ext_idle_notify ? "ext-idle-notify-v1" : "org_kde_kwin_idle");
        start({protocol});
        auto source = make_source();
        EXPECT_EQ(answer(source), 0);  // nothing known yet: as if input had just come
        const auto held = compositor->notifications();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].protocol, protocol);
        EXPECT_EQ(held[0].timeout_ms, 1000u);
        EXPECT_TRUE(held[0].has_seat);

        now += 7'000;
        compositor->send_idled();  // a second without input has passed
        // The event is read at 57,000 and says that 1,000 ms have passed without input, so the
        // last input is put at 56,000. The 7,000 ms before the event do not count by themselves.
        // At 61,000 the answer is therefore 5,000.
        EXPECT_EQ(answer(source), 1'000);
        now += 4'000;
        EXPECT_EQ(answer(source), 5'000);
        compositor->send_resumed();
        EXPECT_EQ(answer(source), 0);
        now += 600;
        // 600 ms after input the compositor has not reported idleness again, so the answer stays
        // 0.
        EXPECT_EQ(answer(source), 0);
    }
}

TEST_F(WaylandIdleTime, EventsAreTimedWhenTheMainLoopReadsThem) {
    start({Protocol::ext_idle_notify});
    auto source = make_source();
    EXPECT_EQ(answer(source), 0);
    compositor->send_idled();
    // The event is waiting on the socket; one pass of the main loop reads it at this moment.
    g_main_context_iteration(nullptr, FALSE);
    // Moved only after the event was read at 50,000, which puts the last input at 49,000 and the
    // answer at 59,000 - 49,000 = 10,000. An event dated at the call below would give only 1,000.
    now += 9'000;
    EXPECT_EQ(answer(source), 10'000);
}

TEST_F(WaylandIdleTime, PrefersTheStandardProtocolWhereBothAreOffered) {
    start({Protocol::kde_idle, Protocol::ext_idle_notify});
    auto source = make_source();
    EXPECT_EQ(answer(source), 0);
    const auto held = compositor->notifications();
    // One notification, not one for each protocol.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].protocol, Protocol::ext_idle_notify);
}

TEST_F(WaylandIdleTime, ACompositorWithoutIdleNotificationsIsAskedOnce) {
    start({});
    auto source = make_source();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto idle = source.idle_milliseconds();
        ASSERT_FALSE(idle.ok());
        EXPECT_EQ(idle.error(), "the Wayland compositor calmora-test-wayland offers no idle notifications");
    }
    // Both failures came from a single connection: the source remembers that the compositor has
    // nothing to offer.
    EXPECT_EQ(compositor->connections(), 1);
}

TEST_F(WaylandIdleTime, WithoutACompositorAnswersAnError) {
    auto source = make_source();
    auto idle = source.idle_milliseconds();
    ASSERT_FALSE(idle.ok());
    EXPECT_EQ(idle.error(), "cannot connect to the Wayland display calmora-test-wayland");
}

TEST_F(WaylandIdleTime, ALostConnectionIsMadeAgainAtTheNextCall) {
    start({Protocol::kde_idle});
    auto source = make_source();
    EXPECT_EQ(answer(source), 0);
    compositor->send_idled();
    EXPECT_EQ(answer(source), 1'000);

    compositor->disconnect_clients();
    // The first call after the loss reports it; only the call after that connects again.
    auto lost = source.idle_milliseconds();
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().rfind("the Wayland connection was lost", 0), 0u) << lost.error();

    EXPECT_EQ(answer(source), 0);  // a new connection knows nothing yet
    EXPECT_EQ(compositor->connections(), 2);
    // The notification of the lost connection is gone, so just the new one is held.
    EXPECT_EQ(compositor->notifications().size(), 1u);
}

TEST_F(WaylandIdleTime, InAWaylandSessionTheCompositorAnswersForTheSystem) {
    // The session bus and the X display both lead nowhere, so an answer can only come from the
    // compositor; the notification it holds at the end confirms that.
    EnvironmentOverride no_session_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EnvironmentOverride unreachable_x("DISPLAY", ":4093");
    start({Protocol::ext_idle_notify});
    auto source = system::make_system_idle_time_source();
    auto idle = source->idle_milliseconds();
    ASSERT_TRUE(idle.ok()) << idle.error();
    EXPECT_EQ(*idle, 0);
    EXPECT_EQ(compositor->notifications().size(), 1u);
}

}  // namespace
}  // namespace calmora::testing
