#include "core/windows/window_server_connection.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib-unix.h>

#include "core/base/log.hpp"

namespace calmora::windows {
namespace {

// The server's end of the socket pair appears as this descriptor in the server.
constexpr int server_socket_fd = 3;

// A server whose connection broke ends when it sees its end closed; one that does not within
// this time is killed, so that a new one can take its place.
constexpr guint end_grace_ms = 5000;

ServerEnd describe_end(gint status) {
    ServerEnd end;
    if (WIFEXITED(status)) {
        end.clean = WEXITSTATUS(status) == 0;
        end.description = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        end.description = "was killed by signal " + std::to_string(WTERMSIG(status));
    } else {
        end.description = "ended";
    }
    return end;
}

}  // namespace

// The child watch outlives a connection that forgets its server: the watch only reaps it then.
struct WindowServerConnection::ChildWatch {
    WindowServerConnection* owner;
};

WindowServerConnection::WindowServerConnection(std::filesystem::path executable)
    : m_executable(std::move(executable)) {}

WindowServerConnection::~WindowServerConnection() { stop(); }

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
    m_pid = pid;
    m_child_watch = new ChildWatch{this};
    g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &WindowServerConnection::on_child_exit, m_child_watch,
                           [](gpointer watch) { delete static_cast<ChildWatch*>(watch); });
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
    if (m_socket < 0) return;
    auto frame = protocol::encode_frame(protocol::encode(message));
    if (!frame) {
        // The server would take a frame over the limit for a corrupt stream; one message is lost
        // instead, and a page waiting for a reply still gets one.
        log::error("message to the window server dropped: " + frame.error());
        if (const auto* reply = std::get_if<protocol::to_server::ReplyCall>(&message))
            send(protocol::to_server::ReplyCall{reply->call_id, false, nullptr,
                                                "the reply is too large: " + frame.error()});
        return;
    }
    m_outgoing += *frame;
    flush();
}

void WindowServerConnection::stop() {
    if (!running()) return;
    send(protocol::to_server::Quit{});
    // Whatever could not be written now is lost with the connection; the server also exits when
    // its end of the socket closes, so it ends either way.
    close_socket();
    forget();
}

void WindowServerConnection::flush() {
    while (m_socket >= 0 && !m_outgoing.empty()) {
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
        broken();
        return;
    }
}

gboolean WindowServerConnection::on_writable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<WindowServerConnection*>(data);
    self->m_write_watch = 0;
    self->flush();
    return G_SOURCE_REMOVE;
}

bool WindowServerConnection::read_available() {
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(m_socket, buffer, sizeof buffer);
        if (count > 0) {
            m_decoder.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // End of stream or a hard error end the connection; what arrived before still counts.
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

gboolean WindowServerConnection::on_readable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<WindowServerConnection*>(data);
    const bool open = self->read_available();
    const int socket = self->m_socket;
    self->deliver_pending_frames();
    // A handler may have stopped this connection (and removed this source) meanwhile.
    if (self->m_socket != socket) return G_SOURCE_REMOVE;
    if (self->m_decoder.broken()) log::error("window server's stream is corrupt; restarting it when needed");
    if (!open || self->m_decoder.broken()) {
        self->m_read_watch = 0;
        self->broken();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void WindowServerConnection::deliver_pending_frames() {
    const int socket = m_socket;
    while (m_socket == socket) {
        auto frame = m_decoder.next();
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
        if (on_message) on_message(std::move(*decoded));
    }
}

void WindowServerConnection::on_child_exit(GPid pid, gint status, gpointer data) {
    g_spawn_close_pid(pid);
    WindowServerConnection* self = static_cast<ChildWatch*>(data)->owner;
    if (!self) return;
    self->m_child_watch = nullptr;  // freed with its source after this call
    // Messages it wrote before it ended are still in the socket: they come first.
    if (self->m_socket >= 0) {
        self->read_available();
        self->deliver_pending_frames();
        if (self->m_pid != pid) return;  // a handler stopped it
    }
    self->close_socket();
    self->forget();
    if (self->on_lost) self->on_lost(describe_end(status));
}

void WindowServerConnection::broken() {
    // Closing our end tells the server to go; its end is reported when the process is gone.
    close_socket();
    if (m_pid > 0 && m_kill_timeout == 0)
        m_kill_timeout = g_timeout_add(
            end_grace_ms,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<WindowServerConnection*>(data);
                self->m_kill_timeout = 0;
                if (self->m_pid > 0) kill(self->m_pid, SIGKILL);
                return G_SOURCE_REMOVE;
            },
            this);
}

void WindowServerConnection::close_socket() {
    if (m_read_watch != 0) g_source_remove(m_read_watch);
    if (m_write_watch != 0) g_source_remove(m_write_watch);
    m_read_watch = m_write_watch = 0;
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
    m_outgoing.clear();
}

void WindowServerConnection::forget() {
    if (m_kill_timeout != 0) g_source_remove(m_kill_timeout);
    m_kill_timeout = 0;
    // The watch stays to reap the process; it no longer reports to this connection.
    if (m_child_watch) m_child_watch->owner = nullptr;
    m_child_watch = nullptr;
    m_pid = -1;
}

}  // namespace calmora::windows
