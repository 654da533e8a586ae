// calmora-ui, the window server. The core starts it with one end of a socket pair:
//
//   calmora-ui --socket-fd=N
//
// and talks to it over that socket until it sends Quit or closes its end. Exit status: 0 after
// Quit, the end of the connection, SIGTERM/SIGINT or the loss of its display; 1 when it cannot
// start (no display, no usable socket, no page in this build); 2 for wrong arguments.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "core/base/log.hpp"
#include "ui/assets/asset_table.hpp"
#include "ui/server/web_engine_tuning.hpp"
#include "ui/server/window_server.hpp"

// Xlib (through gdkx.h) defines macros such as Status and None; it comes after every header of ours.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#if defined(GDK_WINDOWING_WAYLAND) && defined(CALMORA_WAYLAND_CLIENT)
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

namespace {

using calmora::ui::WindowServer;

std::optional<int> parse_socket_fd(int argc, char** argv) {
    constexpr std::string_view prefix = "--socket-fd=";
    std::optional<int> fd;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with(prefix)) return std::nullopt;
        const std::string digits(argument.substr(prefix.size()));
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || errno != 0 || value < 0 || value > 1 << 20) return std::nullopt;
        fd = static_cast<int>(value);
    }
    return fd;
}

gboolean on_stop_signal(gpointer server) {
    static_cast<WindowServer*>(server)->quit();
    return G_SOURCE_REMOVE;
}

// The connection's end of file tells us the core is gone, unless its end of the socket leaked
// into another process; watching the parent process itself covers that case too.
void quit_when_parent_exits(WindowServer& server) {
#ifdef SYS_pidfd_open
    const int parent = static_cast<int>(syscall(SYS_pidfd_open, getppid(), 0));
    if (parent < 0) return;
    g_unix_fd_add(
        parent, G_IO_IN,
        [](gint fd, GIOCondition, gpointer self) -> gboolean {
            close(fd);
            static_cast<WindowServer*>(self)->quit();
            return G_SOURCE_REMOVE;
        },
        &server);
#else
    (void)server;
#endif
}

// When the display goes away (the X server or the compositor ends) there is nothing left to show
// and nothing to tell: the core loses the same display and ends too. So the window server ends
// quietly with 0, where the toolkit would print an error and end with 1. A connection that ends
// while the display is still there was cut on purpose (xkill, a compositor closing a client):
// that ends the server with 1, as a crash, and the core treats its windows as killed.
[[noreturn]] void end_after_losing_the_display(bool display_still_there) {
    if (!display_still_there) _exit(0);
    calmora::log::error("calmora-ui lost its connection to the display");
    // As the toolkit would: the exit handlers let the accessibility bus forget this process.
    std::exit(1);
}

void exit_quietly_when_the_display_goes(GdkDisplay* display) {
    (void)display;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        XSetIOErrorHandler([](Display* lost) -> int {
            Display* again = XOpenDisplay(DisplayString(lost));
            if (again) XCloseDisplay(again);
            end_after_losing_the_display(again != nullptr);
        });
        return;
    }
#endif
#if defined(GDK_WINDOWING_WAYLAND) && defined(CALMORA_WAYLAND_CLIENT)
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        // Ahead of the toolkit's own reading of the connection, which ends the process with 1.
        const int fd = wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
        g_unix_fd_add_full(
            G_PRIORITY_HIGH, fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR),
            [](gint, GIOCondition, gpointer) -> gboolean {
                wl_display* again = wl_display_connect(nullptr);
                if (again) wl_display_disconnect(again);
                end_after_losing_the_display(again != nullptr);
            },
            nullptr, nullptr);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    calmora::log::install_stderr_writer();
    const auto socket_fd = parse_socket_fd(argc, argv);
    if (!socket_fd) {
        std::fprintf(stderr, "usage: calmora-ui --socket-fd=N\n");
        return 2;
    }
    // WebKit starts helper processes; none of them may hold the connection open after we exit.
    if (fcntl(*socket_fd, F_SETFD, FD_CLOEXEC) != 0) {
        calmora::log::error("socket " + std::to_string(*socket_fd) + " is not open: " + std::strerror(errno));
        return 1;
    }
    // A write to a core that has gone must end the connection, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The windows carry the application's id as their class (X11) and app id (Wayland), which
    // is how a desktop ties them to the desktop entry of the same name and shows its icon.
    // GTK's start sets the class from the name, capitalised, so the class is set after it.
    g_set_prgname(CALMORA_APPLICATION_ID);

    int gtk_argc = 1;
    if (!calmora::ui::web_engine::init_gtk_without_gl(&gtk_argc, &argv)) {
        calmora::log::error("calmora-ui cannot open the display");
        return 1;
    }
    gdk_set_program_class(CALMORA_APPLICATION_ID);
    exit_quietly_when_the_display_goes(gdk_display_get_default());
    const auto& assets = calmora::ui::embedded_assets();
    if (!assets.find("/index.html")) {
        calmora::log::error("calmora-ui was built without the page: run `npm run build` in page/ and build again");
        return 1;
    }

    WindowServer server(assets);
    if (auto started = server.start(*socket_fd); !started) {
        calmora::log::error(started.error());
        return 1;
    }
    g_unix_signal_add(SIGTERM, on_stop_signal, &server);
    g_unix_signal_add(SIGINT, on_stop_signal, &server);
    quit_when_parent_exits(server);
    server.run();
    return 0;
}
