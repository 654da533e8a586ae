#pragma once
// One running Calmora per user: the first process holds a lock file and listens on a Unix socket
// beside it; a later process connects, hands over its arguments and working directory, and ends.
// Both live in a folder of Calmora's own, created closed to everyone else: "calmora" in
// $XDG_RUNTIME_DIR, or a per-user folder under the temporary directory where that is unset or
// cannot hold them (not writable, "calmora" there is no folder of ours, or is open to others).
// A folder found open to others, or not ours, is left as it is; only when no folder will do does
// the process run without the guard. The
// listener accepts only peers of the same user, serves them on the main loop without ever waiting
// for one, and drops a peer that has not sent its whole hand-over within a deadline.

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "shared/result.hpp"

namespace calmora::system {

struct Handover {
    std::vector<std::string> arguments;
    std::string working_directory;
};

class SingleInstance {
public:
    enum class Outcome {
        primary,      // this process is the one instance; it listens for hand-overs
        handed_over,  // another instance runs and took the hand-over; this process ends
        unguarded,    // the check itself failed; this process runs without the guard
    };

    static constexpr std::chrono::milliseconds default_deadline{2000};

    // `directories` empty: the folders described above. Otherwise the folders to try, in order:
    // the first that can hold the lock and the socket is used. `deadline`: how long a peer has
    // to send its whole hand-over.
    explicit SingleInstance(std::string application_id, std::vector<std::filesystem::path> directories = {},
                            std::chrono::milliseconds deadline = default_deadline);
    SingleInstance(std::string application_id, std::filesystem::path directory,
                   std::chrono::milliseconds deadline = default_deadline)
        : SingleInstance(std::move(application_id), std::vector<std::filesystem::path>{std::move(directory)},
                         deadline) {}
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome acquire(const Handover& own);

    // Called on the main loop for every accepted hand-over from a process of the same user.
    std::function<void(const Handover&)> on_handover;

    // In the folder in use (before `acquire`: the first to be tried).
    const std::filesystem::path& socket_path() const { return m_socket_path; }

    // The runtime folder's "calmora" (when $XDG_RUNTIME_DIR names a folder), then the private
    // folder under the temporary directory.
    static std::vector<std::filesystem::path> default_directories();

private:
    struct Connection;

    void use_directory(const std::filesystem::path& directory);
    // Makes (or checks) the folder and opens the lock file in it.
    Status open_lock();
    Result<bool> try_hand_over(const Handover& own);
    Status listen();
    static gboolean on_connection(gint fd, GIOCondition condition, gpointer data);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
    static gboolean on_deadline(gpointer data);
    void accept_connection(int client);
    // Reads what the peer has sent so far; false once the connection is finished with.
    bool read_from(Connection& connection);
    void finish(Connection& connection);
    void drop(Connection& connection, const std::string& why);
    void close_connection(Connection& connection);

    std::string m_application_id;
    std::vector<std::filesystem::path> m_directories;
    std::filesystem::path m_directory;
    std::filesystem::path m_lock_path;
    std::filesystem::path m_socket_path;
    std::chrono::milliseconds m_deadline;
    int m_lock_fd = -1;
    int m_listen_fd = -1;
    guint m_watch = 0;
    std::list<std::unique_ptr<Connection>> m_connections;
};

}  // namespace calmora::system
