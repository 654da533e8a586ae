#include "core/system/display_watch.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>

#include "core/base/log.hpp"

// Xlib defines macros such as Status and None; it comes after every header of ours.
#include <X11/Xlib.h>

namespace calmora::system {
namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A plain connection to the compositor's socket: Calmora's core speaks no Wayland, it only needs
// to know that the compositor is there, and to hear when it goes.
Result<int> connect_wayland(std::string& name) {
    name = std::getenv("WAYLAND_DISPLAY");
    std::filesystem::path path(name);
    if (path.is_relative()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return Error{"WAYLAND_DISPLAY is relative and XDG_RUNTIME_DIR is not set"};
        path = std::filesystem::path(runtime) / path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return Error{"the Wayland socket path is too long"};
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Error{std::string("socket: ") + std::strerror(errno)};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const std::string reason = std::strerror(errno);
        close(fd);
        return Error{"cannot connect to the Wayland display " + name + ": " + reason};
    }
    return fd;
}

class LinuxDisplayWatch final : public DisplayWatch {
public:
    enum class Kind { x11, wayland };
    LinuxDisplayWatch(Kind kind, std::string name, int fd, Display* x_display);
    ~LinuxDisplayWatch() override;

private:
    static gboolean on_event(gint fd, GIOCondition condition, gpointer data);
    static int on_x_io_error(Display* display);
    void lost();

    Kind m_kind;
    int m_fd;
    Display* m_x_display;
    guint m_watch = 0;
    bool m_lost = false;  // the X connection is unusable, even for closing it
};

// The one watch of the process: Xlib's handler for a lost connection is process-wide.
LinuxDisplayWatch* current_watch = nullptr;

LinuxDisplayWatch::LinuxDisplayWatch(Kind kind, std::string name, int fd, Display* x_display)
    : DisplayWatch(std::move(name)), m_kind(kind), m_fd(fd), m_x_display(x_display) {
    current_watch = this;
    // Xlib's own handler prints a message and ends the process with 1.
    XSetIOErrorHandler(&LinuxDisplayWatch::on_x_io_error);
    m_watch = g_unix_fd_add(m_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                            &LinuxDisplayWatch::on_event, this);
}

LinuxDisplayWatch::~LinuxDisplayWatch() {
    if (m_watch != 0) g_source_remove(m_watch);
    if (current_watch == this) current_watch = nullptr;
    if (m_kind == Kind::x11) {
        if (!m_lost) XCloseDisplay(m_x_display);
    } else {
        close(m_fd);
    }
}

gboolean LinuxDisplayWatch::on_event(gint fd, GIOCondition condition, gpointer data) {
    auto* self = static_cast<LinuxDisplayWatch*>(data);
    if ((condition & (G_IO_HUP | G_IO_ERR)) == 0) {
        if (self->m_kind == Kind::x11) {
            // Nothing is asked of this connection, so little ever comes; reading it is what tells
            // Xlib (and through its handler, us) that the server has gone.
            while (XPending(self->m_x_display) > 0) {
                XEvent event;
                XNextEvent(self->m_x_display, &event);
            }
            return G_SOURCE_CONTINUE;
        }
        char buffer[256];
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR))) return G_SOURCE_CONTINUE;
    }
    self->m_watch = 0;
    self->lost();
    return G_SOURCE_REMOVE;
}

int LinuxDisplayWatch::on_x_io_error(Display*) {
    if (current_watch) current_watch->lost();
    _exit(0);
}

void LinuxDisplayWatch::lost() {
    if (m_kind == Kind::x11) m_lost = true;
    report_lost();
}

}  // namespace

Result<std::unique_ptr<DisplayWatch>> DisplayWatch::open() {
    using Kind = LinuxDisplayWatch::Kind;
    std::string failures;
    if (is_set("WAYLAND_DISPLAY")) {
        std::string name;
        auto fd = connect_wayland(name);
        if (fd)
            return std::unique_ptr<DisplayWatch>(
                new LinuxDisplayWatch(Kind::wayland, "Wayland display " + name, *fd, nullptr));
        failures = fd.error();
    }
    if (is_set("DISPLAY")) {
        const std::string name = XDisplayName(nullptr);
        if (Display* display = XOpenDisplay(nullptr))
            return std::unique_ptr<DisplayWatch>(
                new LinuxDisplayWatch(Kind::x11, "X11 display " + name, ConnectionNumber(display), display));
        failures += (failures.empty() ? "" : "; ") + std::string("cannot open the X display ") + name;
    }
    if (failures.empty()) return Error{"neither DISPLAY nor WAYLAND_DISPLAY is set"};
    return Error{failures};
}

}  // namespace calmora::system
