#pragma once
// One running Calmora per user: the first process holds a lock file and listens on a Unix socket
// beside it; a later process connects, hands over its arguments and working directory, and ends.
// Both live in a folder of Calmora's own, created closed to everyone else: "calmora" in
// $XDG_RUNTIME_DIR, or a per-user folder under the temporary directory where that is unset. A
// folder found open to others, or not ours, is left as it is and the guard is not used. The
// listener accepts only peers of the same user.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>

#include "shared/result.hpp"

namespace calmora::app {

struct Handover {
    std::vector<std::string> arguments;
    std::string working_directory;
};

class SingleInstance {
public:
    enum class Outcome {
        primary,     // this process is the one instance; it listens for hand-overs
        handed_over, // another instance runs and took the hand-over; this process ends
        unguarded,   // the check itself failed; this process runs without the guard
    };

    // `directory` empty: the runtime directory described above.
    explicit SingleInstance(std::string application_id, std::filesystem::path directory = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome acquire(const Handover& own);

    // Called on the main loop for every accepted hand-over from a process of the same user.
    std::function<void(const Handover&)> on_handover;

    const std::filesystem::path& socket_path() const { return m_socket_path; }

    static std::filesystem::path default_directory();

private:
    Result<bool> try_hand_over(const Handover& own);
    Status listen();
    static gboolean on_connection(gint fd, GIOCondition condition, gpointer data);
    void serve_connection(int client);

    std::string m_application_id;
    std::filesystem::path m_directory;
    std::filesystem::path m_lock_path;
    std::filesystem::path m_socket_path;
    int m_lock_fd = -1;
    int m_listen_fd = -1;
    guint m_watch = 0;
};

}  // namespace calmora::app
