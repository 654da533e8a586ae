#include "core/windows/window_server_connection.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib-unix.h>

#include "core/base/log.hpp"

namespace calmora::windows {
namespace {

// The server's end of the socket pair appears as this descriptor in the server.
constexpr int server_socket_fd = 3;

void reap_child(GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }

}  // namespace

WindowServerConnection::WindowServerConnection(std::filesystem::path executable)
    : m_executable(std::move(executable)) {}

WindowServerConnection::~WindowServerConnection() {
    if (running()) stop();
}

Status WindowServerConnection::start() {
    if (running()) return ok_status();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return Error{std::string("cannot create the window server's socket: ") + std::strerror(errno)};

    const std::string executable = m_executable.string();
    const std::string socket_argument = "--socket-fd=" + std::to_string(server_socket_fd);
    const char* argv[] = {executable.c_str(), socket_argument.c_str(), nullptr};
    const gint source_fds[] = {pair[1]};
    const gint target_fds[] = {server_socket_fd};
    GPid pid = 0;
    GError* error = nullptr;
    const gboolean spawned = g_spawn_async_with_pipes_and_fds(
        nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN),
        nullptr, nullptr, -1, -1, -1, source_fds, target_fds, 1, &pid, nullptr, nullptr, nullptr, &error);
    close(pair[1]);
    if (!spawned) {
        close(pair[0]);
        Status failure = Error{std::string("cannot start the window server: ") + error->message};
        g_error_free(error);
        return failure;
    }
    g_child_watch_add(pid, reap_child, nullptr);
    m_pid = pid;
    m_socket = pair[0];
    m_decoder = protocol::FrameDecoder();
    m_outgoing.clear();
    fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    m_read_watch = g_unix_fd_add(m_socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 &WindowServerConnection::on_readable, this);
    log::debug("window server started, pid " + std::to_string(m_pid));
    return ok_status();
}

void WindowServerConnection::send(const protocol::to_server::Message& message) {
    if (!running()) return;
    m_outgoing += protocol::encode_frame(protocol::encode(message));
    flush();
}

void WindowServerConnection::stop() {
    if (!running()) return;
    send(protocol::to_server::Quit{});
    // Whatever could not be written now is lost with the connection; the server also exits when
    // its end of the socket closes, so it ends either way.
    disconnect();
}

void WindowServerConnection::flush() {
    while (!m_outgoing.empty()) {
        const ssize_t written = ::send(m_socket, m_outgoing.data(), m_outgoing.size(), MSG_NOSIGNAL);
        if (written > 0) {
            m_outgoing.erase(0, static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (m_write_watch == 0)
                m_write_watch = g_unix_fd_add(m_socket, G_IO_OUT, &WindowServerConnection::on_writable, this);
            return;
        }
        lost();
        return;
    }
}

gboolean WindowServerConnection::on_writable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<WindowServerConnection*>(data);
    self->m_write_watch = 0;
    self->flush();
    return G_SOURCE_REMOVE;
}

gboolean WindowServerConnection::on_readable(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<WindowServerConnection*>(data);
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            self->m_decoder.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of stream or a hard error: deliver what arrived, then report the loss.
        while (auto frame = self->m_decoder.next())
            if (auto* message = std::get_if<nlohmann::json>(&*frame))
                if (auto decoded = protocol::decode_to_core(*message); decoded && self->on_message)
                    self->on_message(std::move(*decoded));
        self->m_read_watch = 0;
        self->lost();
        return G_SOURCE_REMOVE;
    }
    const int socket = self->m_socket;
    while (self->m_socket == socket) {
        auto frame = self->m_decoder.next();
        if (!frame) break;
        if (auto* failure = std::get_if<protocol::FrameError>(&*frame)) {
            log::error("window server sent a bad frame: " + failure->text);
            continue;
        }
        auto decoded = protocol::decode_to_core(std::get<nlohmann::json>(*frame));
        if (!decoded) {
            log::error("window server sent a bad message: " + decoded.error());
            continue;
        }
        if (self->on_message) self->on_message(std::move(*decoded));
    }
    if (self->m_socket == socket && self->m_decoder.broken()) {
        log::error("window server's stream is corrupt; restarting it when needed");
        self->m_read_watch = 0;
        self->lost();
        return G_SOURCE_REMOVE;
    }
    // A handler may have stopped this connection (and removed this source) meanwhile.
    return self->m_socket == socket ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void WindowServerConnection::disconnect() {
    if (m_read_watch != 0) g_source_remove(m_read_watch);
    if (m_write_watch != 0) g_source_remove(m_write_watch);
    m_read_watch = m_write_watch = 0;
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
    m_pid = -1;
    m_outgoing.clear();
}

void WindowServerConnection::lost() {
    if (!running()) return;
    disconnect();
    if (on_lost) on_lost();
}

}  // namespace calmora::windows
