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

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "core/base/log.hpp"
#include "ui/assets/asset_table.hpp"
#include "ui/server/descriptor_limit.hpp"
#include "ui/server/display_connection.hpp"
#include "ui/server/parent_watch.hpp"
#include "ui/server/gtk_start.hpp"
#include "core/base/translation.hpp"
#include "ui/server/window_server.hpp"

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
    // Before WebKit starts, so its helper processes inherit the raised limit too.
    if (auto limit = calmora::ui::raise_descriptor_limit(); !limit)
        calmora::log::warning(limit.error() + "; windows may come up blank when descriptors run out");

    // The windows carry the application's id as their class (X11) and app id (Wayland), which
    // is how a desktop ties them to the desktop entry of the same name and shows its icon.
    // GTK's start sets the class from the name, capitalised, so the class is set after it.
    g_set_prgname(CALMORA_APPLICATION_ID);

    int gtk_argc = 1;
    if (!calmora::ui::init_gtk_without_gl(&gtk_argc, &argv)) {
        calmora::log::error("calmora-ui cannot open the display");
        return 1;
    }
    gdk_set_program_class(CALMORA_APPLICATION_ID);
    calmora::translation::start();
    calmora::ui::end_quietly_when_the_display_goes(gdk_display_get_default());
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
    calmora::ui::when_parent_exits([&server] { server.quit(); });
    server.run();
    return 0;
}
