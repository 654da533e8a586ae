#include "core/system/single_instance.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>
#include <nlohmann/json.hpp>

#include "core/base/log.hpp"

namespace calmora::system {
namespace {

constexpr std::size_t max_handover_bytes = 64 * 1024;
// A start of the program hands over once and goes; more peers than this at once are not starts,
// and the oldest of them makes room so that a real start still gets through.
constexpr std::size_t max_connections = 8;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void set_timeout(int fd, int option, int milliseconds) {
    timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout);
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return Error{"socket path too long: " + text};
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

Result<uid_t> peer_uid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return Error{errno_text("reading the peer's credentials")};
    return credentials.uid;
}

// Reads until a newline, the end of the stream, the size limit or the socket's timeout.
std::string read_line(int fd) {
    std::string text;
    char chunk[4096];
    while (text.size() < max_handover_bytes) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count <= 0) break;
        text.append(chunk, static_cast<std::size_t>(count));
        if (text.find('\n') != std::string::npos) break;
    }
    if (auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

bool write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// A private folder for the lock and the socket: it must be ours and closed to everyone else,
// or another user could take our place. Only a folder made here is ever changed.
Status ensure_private_directory(const std::filesystem::path& directory) {
    if (mkdir(directory.c_str(), 0700) == 0) {
        // The file-creation mask may have taken more than the group's and others' rights.
        if (chmod(directory.c_str(), 0700) != 0)
            return Error{errno_text(("restricting " + directory.string()).c_str())};
        return ok_status();
    }
    if (errno != EEXIST) return Error{errno_text(("creating " + directory.string()).c_str())};
    struct stat info = {};
    if (lstat(directory.c_str(), &info) != 0) return Error{errno_text(("checking " + directory.string()).c_str())};
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return Error{directory.string() + " is not a folder of this user"};
    if ((info.st_mode & 077) != 0) return Error{directory.string() + " is open to other users"};
    return ok_status();
}

}  // namespace

struct SingleInstance::Connection {
    SingleInstance* owner;
    int fd;
    std::string received;
    guint watch = 0;
    guint deadline = 0;
};

SingleInstance::SingleInstance(std::string application_id, std::vector<std::filesystem::path> directories,
                               std::chrono::milliseconds deadline)
    : m_application_id(std::move(application_id)),
      m_directories(directories.empty() ? default_directories() : std::move(directories)),
      m_deadline(deadline) {
    use_directory(m_directories.front());
}

void SingleInstance::use_directory(const std::filesystem::path& directory) {
    m_directory = directory;
    m_lock_path = m_directory / (m_application_id + ".lock");
    m_socket_path = m_directory / (m_application_id + ".sock");
}

SingleInstance::~SingleInstance() {
    while (!m_connections.empty()) close_connection(*m_connections.front());
    if (m_watch != 0) g_source_remove(m_watch);
    if (m_listen_fd >= 0) {
        close(m_listen_fd);
        unlink(m_socket_path.c_str());
    }
    if (m_lock_fd >= 0) close(m_lock_fd);
}

std::vector<std::filesystem::path> SingleInstance::default_directories() {
    std::vector<std::filesystem::path> directories;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime && g_path_is_absolute(runtime) && g_file_test(runtime, G_FILE_TEST_IS_DIR))
        directories.push_back(std::filesystem::path(runtime) / "calmora");
    directories.push_back(std::filesystem::path(g_get_tmp_dir()) / ("calmora-" + std::to_string(getuid())));
    return directories;
}

Status SingleInstance::open_lock() {
    if (auto ready = ensure_private_directory(m_directory); !ready) return ready;
    // O_NOFOLLOW: a symlink in the lock's place is no lock of ours.
    m_lock_fd = open(m_lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock_fd < 0) return Error{errno_text(("opening " + m_lock_path.string()).c_str())};
    return ok_status();
}

SingleInstance::Outcome SingleInstance::acquire(const Handover& own) {
    // Every start of the same user tries the folders in the same order, so they all meet in the
    // first that works. A failure of all leaves us without the guard rather than without the
    // application.
    for (std::size_t i = 0;; ++i) {
        use_directory(m_directories[i]);
        auto opened = open_lock();
        if (opened) break;
        if (i + 1 == m_directories.size()) {
            log::warning("single instance: " + opened.error() + "; running without the single-instance guard");
            return Outcome::unguarded;
        }
        log::warning("single instance: " + opened.error() + "; trying " + m_directories[i + 1].string());
    }
    if (flock(m_lock_fd, LOCK_EX | LOCK_NB) == 0) {
        // We hold the lock, so any socket file left behind belongs to an instance that died.
        unlink(m_socket_path.c_str());
        if (auto listening = listen(); !listening)
            log::warning("single instance: cannot listen for hand-overs: " + listening.error());
        return Outcome::primary;
    }
    if (errno != EWOULDBLOCK) {
        log::warning("single instance: " + errno_text("locking"));
        return Outcome::unguarded;
    }
    close(m_lock_fd);
    m_lock_fd = -1;

    // The running instance may still be starting and not yet listening: try for a few seconds.
    std::string last_error = "the running instance does not answer";
    for (int attempt = 0; attempt < 40; ++attempt) {
        auto handed = try_hand_over(own);
        if (handed && *handed) return Outcome::handed_over;
        if (!handed) {
            last_error = handed.error();
            break;
        }
        g_usleep(100 * 1000);
    }
    log::warning("single instance: failed to notify the running instance: " + last_error);
    return Outcome::unguarded;
}

Result<bool> SingleInstance::try_hand_over(const Handover& own) {
    auto address = socket_address(m_socket_path);
    if (!address) return Error{address.error()};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Error{errno_text("socket")};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
        const int error = errno;
        close(fd);
        if (error == ECONNREFUSED || error == ENOENT || error == EAGAIN) return false;
        errno = error;
        return Error{errno_text("connecting")};
    }
    auto uid = peer_uid(fd);
    if (!uid || *uid != getuid()) {
        close(fd);
        return Error{"the socket " + m_socket_path.string() + " belongs to another user"};
    }
    set_timeout(fd, SO_RCVTIMEO, 3000);
    set_timeout(fd, SO_SNDTIMEO, 3000);
    const nlohmann::json message = {{"arguments", own.arguments}, {"cwd", own.working_directory}};
    const bool sent = write_all(fd, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    const std::string answer = sent ? read_line(fd) : std::string();
    close(fd);
    if (answer != "ok") return Error{"the running instance did not confirm the hand-over"};
    return true;
}

Status SingleInstance::listen() {
    auto address = socket_address(m_socket_path);
    if (!address) return Error{address.error()};
    m_listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen_fd < 0) return Error{errno_text("socket")};
    const mode_t previous_mask = umask(077);
    const int bound = bind(m_listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un));
    umask(previous_mask);
    if (bound != 0 || ::listen(m_listen_fd, 8) != 0) {
        const std::string error = errno_text("binding the socket");
        close(m_listen_fd);
        m_listen_fd = -1;
        return Error{error};
    }
    m_watch = g_unix_fd_add(m_listen_fd, G_IO_IN, &SingleInstance::on_connection, this);
    return ok_status();
}

gboolean SingleInstance::on_connection(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<SingleInstance*>(data);
    for (;;) {
        const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) break;
        self->accept_connection(client);
    }
    return G_SOURCE_CONTINUE;
}

void SingleInstance::accept_connection(int client) {
    auto uid = peer_uid(client);
    if (!uid || *uid != getuid()) {
        log::warning("single instance: refused a hand-over from another user");
        close(client);
        return;
    }
    if (m_connections.size() >= max_connections)
        drop(*m_connections.front(), "was the oldest of " + std::to_string(max_connections) + " open at once");
    m_connections.push_back(std::make_unique<Connection>(Connection{this, client, {}, 0, 0}));
    Connection* connection = m_connections.back().get();
    // Each peer is read whenever it has sent something, and never waited for: one that sends
    // slowly or not at all costs the main loop nothing until its deadline drops it.
    connection->watch = g_unix_fd_add(client, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_readable, connection);
    connection->deadline = g_timeout_add(static_cast<guint>(m_deadline.count()), &on_deadline, connection);
}

gboolean SingleInstance::on_readable(gint, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    // Once finished with, the connection and its watch are gone.
    return connection->owner->read_from(*connection) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean SingleInstance::on_deadline(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->deadline = 0;
    connection->owner->drop(
        *connection, "sent no whole hand-over within " + std::to_string(connection->owner->m_deadline.count()) + " ms");
    return G_SOURCE_REMOVE;
}

bool SingleInstance::read_from(Connection& connection) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = read(connection.fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (count < 0) {
            drop(connection, errno_text("could not be read"));
            return false;
        }
        if (count == 0) {
            // The peer has closed its side: what it sent is all there is.
            finish(connection);
            return false;
        }
        connection.received.append(chunk, static_cast<std::size_t>(count));
        const auto end = connection.received.find('\n');
        if (end != std::string::npos && end <= max_handover_bytes) {
            connection.received.resize(end);
            finish(connection);
            return false;
        }
        if (connection.received.size() > max_handover_bytes) {
            drop(connection, "sent more than " + std::to_string(max_handover_bytes) + " bytes in one hand-over");
            return false;
        }
    }
}

void SingleInstance::finish(Connection& connection) {
    auto message = nlohmann::json::parse(connection.received, nullptr, false);
    if (!message.is_object()) {
        log::warning("single instance: ignored a malformed hand-over");
        close_connection(connection);
        return;
    }
    // A few bytes into an empty socket buffer: the send does not wait, and a peer that never
    // reads loses only its confirmation.
    (void)send(connection.fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    Handover handover;
    if (auto arguments = message.find("arguments"); arguments != message.end() && arguments->is_array())
        for (const auto& argument : *arguments)
            if (argument.is_string()) handover.arguments.push_back(argument.get<std::string>());
    if (auto cwd = message.find("cwd"); cwd != message.end() && cwd->is_string())
        handover.working_directory = cwd->get<std::string>();
    close_connection(connection);
    if (on_handover) on_handover(handover);
}

void SingleInstance::drop(Connection& connection, const std::string& why) {
    log::warning("single instance: dropped a connection that " + why);
    close_connection(connection);
}

void SingleInstance::close_connection(Connection& connection) {
    if (connection.watch != 0) g_source_remove(connection.watch);
    if (connection.deadline != 0) g_source_remove(connection.deadline);
    close(connection.fd);
    m_connections.remove_if([&](const auto& open) { return open.get() == &connection; });
}

}  // namespace calmora::system
