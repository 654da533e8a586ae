/*
 * Tests a DisplayWatch at both ends of its life: opening it without a reachable display gives an
 * error that names the reason, and losing the display later calls on_lost a single time. The
 * environment variables decide which display is tried, so they are set before open. The loss
 * arrives through the GLib main loop, which the test turns by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/system/display_watch.hpp"
#include "test_support.hpp"

using calmora::system::DisplayWatch;
using calmora::testing::EnvironmentOverride;
using calmora::testing::run_until;
using calmora::testing::TemporaryDirectory;

TEST(DisplayWatch, WithoutADisplayItSaysWhy) {
    TemporaryDirectory runtime("calmora-display");
    // Without DISPLAY there is no X11 display to use instead, and the empty runtime directory
    // holds no socket named wayland-9.
    EnvironmentOverride x11("DISPLAY", nullptr);
    EnvironmentOverride xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    struct Case {
        const char* wayland;
        const char* reason;
    };
    for (const auto& c : {Case{nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                          Case{"wayland-9", "cannot connect to the Wayland display wayland-9"}}) {
        EnvironmentOverride wayland("WAYLAND_DISPLAY", c.wayland);
        auto watch = DisplayWatch::open();
        ASSERT_FALSE(watch.ok());
        EXPECT_NE(watch.error().find(c.reason), std::string::npos) << watch.error();
    }
}

// A stand-in compositor: a socket that accepts the connection and then ends.
TEST(DisplayWatch, TheCompositorEndingIsReportedOnce) {
    TemporaryDirectory runtime("calmora-display");
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = runtime.path() / "wayland-test";
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening is enough for open to connect on this same thread: the kernel queues the
    // connection until accept takes it below.
    ASSERT_EQ(listen(server, 1), 0);

    EnvironmentOverride xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    EnvironmentOverride wayland("WAYLAND_DISPLAY", "wayland-test");
    auto watch = DisplayWatch::open();
    ASSERT_TRUE(watch.ok()) << watch.error();
    EXPECT_EQ((*watch)->name(), "Wayland display wayland-test");
    int losses = 0;
    (*watch)->on_lost = [&] { ++losses; };

    const int client = accept(server, nullptr, nullptr);
    ASSERT_GE(client, 0);
    // The compositor still runs: a turn of the loop reports nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(losses, 0);

    // Closing the accepted end is what the watch notices as the compositor ending.
    close(client);
    close(server);
    ASSERT_TRUE(run_until([&] { return losses > 0; }));
    // Keeps turning the loop until nothing is ready, so a second report would show up in the
    // count.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(losses, 1);
}
