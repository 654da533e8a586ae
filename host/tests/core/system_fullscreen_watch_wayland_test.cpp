/*
 * Runs the Wayland full-screen watch against a fake compositor whose socket lies in a private
 * runtime directory named by the environment. A test scripts windows and their states on the
 * compositor, switches watching on, and pumps the main loop until the watch's answer follows.
 * Connection counts show when the watch connects and lets go. Since the compositor works on its
 * own thread, effects that travel through it are polled for, while the direct effects of switching
 * are checked at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/system/busy_watch_linux.hpp"
#include "fake_compositor.hpp"
#include "test_support.hpp"

namespace calmora::testing {
namespace {

using Protocol = FakeCompositor::Protocol;

constexpr const char* socket_name = "calmora-test-fullscreen";
// zwlr_foreign_toplevel_handle_v1.state values.
constexpr std::uint32_t activated = 2, fullscreen = 3;

// Runs the main loop without waiting on it until `done` holds, for at most five seconds: some
// conditions change on the compositor's thread, which the main loop does not hear of.
template <typename Predicate>
bool pump_until(Predicate done) {
    for (int tries = 0; tries < 500; ++tries) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a change that came during the final sleep.
    return done();
}

class WaylandFullscreenWatch : public ::testing::Test {
protected:
    void start(std::vector<Protocol> protocols) {
        compositor = std::make_unique<FakeCompositor>(runtime.path(), socket_name, std::move(protocols));
    }
    bool busy() const { return watch->busy(); }
    bool free() const { return !watch->busy(); }

    // Order matters here: the directory must exist before the environment names it. Destruction
    // runs backwards, so the watch and the compositor go before the environment and the directory
    // are restored or removed.
    TemporaryDirectory runtime{"calmora-fullscreen"};
    EnvironmentOverride runtime_directory{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    EnvironmentOverride wayland_display{"WAYLAND_DISPLAY", socket_name};
    std::unique_ptr<FakeCompositor> compositor;
    std::unique_ptr<system::BusyWatch> watch = system::make_wayland_fullscreen_watch();
};

TEST_F(WaylandFullscreenWatch, FollowsTheFocusedFullScreenToplevelOnlyWhileWatching) {
    start({Protocol::wlr_foreign_toplevel});
    compositor->add_toplevel("org.mozilla.firefox", {});
    const int slides = compositor->add_toplevel("org.libreoffice.Impress", {activated, fullscreen});
    // A full-screen window is already there, yet the watch stays unconnected and free until it is
    // told to watch.
    EXPECT_EQ(compositor->connections(), 0);
    EXPECT_FALSE(watch->busy());

    watch->set_watching(true);
    EXPECT_TRUE(pump_until([&] { return busy(); }));
    compositor->set_toplevel_states(slides, {activated});
    EXPECT_TRUE(pump_until([&] { return free(); }));
    // The same two states in the other order: their place in the list must not matter.
    compositor->set_toplevel_states(slides, {fullscreen, activated});
    EXPECT_TRUE(pump_until([&] { return busy(); }));
    compositor->close_toplevel(slides);
    EXPECT_TRUE(pump_until([&] { return free(); }));
    // Another program's window that opens later counts; a full-screen window of ours never does
    // (events come in order: once the later window is seen as free, ours has been seen too).
    compositor->add_toplevel(CALMORA_APPLICATION_ID, {activated, fullscreen});
    const int call = compositor->add_toplevel("us.zoom.Zoom", {activated, fullscreen});
    EXPECT_TRUE(pump_until([&] { return busy(); }));
    // Still full screen but no longer focused, which is not enough to be busy.
    compositor->set_toplevel_states(call, {fullscreen});
    EXPECT_TRUE(pump_until([&] { return free(); }));
    compositor->set_toplevel_states(call, {activated, fullscreen});
    EXPECT_TRUE(pump_until([&] { return busy(); }));

    watch->set_watching(false);
    // The answer drops at once, without a pass of the main loop; the closed connection shows up
    // later, on the compositor's side.
    EXPECT_FALSE(watch->busy());
    EXPECT_TRUE(pump_until([&] { return compositor->open_connections() == 0; }));
    EXPECT_EQ(compositor->connections(), 1);
}

TEST_F(WaylandFullscreenWatch, ACompositorWithoutAWindowListIsLetGo) {
    start({Protocol::ext_idle_notify});
    watch->set_watching(true);
    // No connection is open before the watch connects either, so the total must be 1 as well.
    EXPECT_TRUE(pump_until([&] { return compositor->connections() == 1 && compositor->open_connections() == 0; }));
    EXPECT_FALSE(watch->busy());
}

TEST_F(WaylandFullscreenWatch, ALostCompositorHoldsNothingAndTheNextWatchConnectsAgain) {
    start({Protocol::wlr_foreign_toplevel});
    compositor->add_toplevel("org.libreoffice.Impress", {activated, fullscreen});
    watch->set_watching(true);
    ASSERT_TRUE(pump_until([&] { return busy(); }));
    compositor->disconnect_clients();
    EXPECT_TRUE(pump_until([&] { return free(); }));
    // Switching off and on brings the second connection. The compositor still has the window, so
    // the watch turns busy again.
    watch->set_watching(false);
    watch->set_watching(true);
    EXPECT_TRUE(pump_until([&] { return busy(); }));
    EXPECT_EQ(compositor->connections(), 2);
}

TEST_F(WaylandFullscreenWatch, WithoutACompositorNothingIsBusy) {
    watch->set_watching(true);
    EXPECT_FALSE(watch->busy());
    watch->set_watching(false);
}

}  // namespace
}  // namespace calmora::testing
