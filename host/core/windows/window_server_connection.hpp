#pragma once
// The core's end of the window server: starts `calmora-ui` (next to the core's own executable)
// with one end of a socket pair, sends and receives framed protocol messages, and tells when the
// server has gone, whether it was asked to or not.

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include <glib.h>
#include <sys/types.h>

#include "protocol/frame.hpp"
#include "protocol/message.hpp"

namespace calmora::windows {

// How a window server that was not asked to go ended.
struct ServerEnd {
    // It exited with status 0 on its own: it lost its display (or was told to end by someone
    // else), which is no fault of its own.
    bool clean = false;
    std::string description;  // "exited with status 1", "killed by signal 9", …
};

class WindowServerConnection {
public:
    explicit WindowServerConnection(std::filesystem::path executable);
    ~WindowServerConnection();
    WindowServerConnection(const WindowServerConnection&) = delete;
    WindowServerConnection& operator=(const WindowServerConnection&) = delete;

    Status start();
    // From `start` until `stop` or the report of the server's end: while a server that broke
    // off is still ending, no second one is started.
    bool running() const { return m_pid > 0; }
    // Running and still talking: false while a server that broke off is ending.
    bool connected() const { return m_socket >= 0; }
    void send(const protocol::to_server::Message& message);
    // Sends `quit` and forgets the server; it exits on its own.
    void stop();
    pid_t pid() const { return m_pid; }
    const std::filesystem::path& executable() const { return m_executable; }

    std::function<void(protocol::to_core::Message)> on_message;
    // The server ended without `stop` (it exited, crashed or broke the protocol). Reported once
    // the process is gone, with how it ended.
    std::function<void(const ServerEnd&)> on_lost;

private:
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
    static gboolean on_writable(gint fd, GIOCondition condition, gpointer data);
    static void on_child_exit(GPid pid, gint status, gpointer data);
    bool read_available();
    void deliver_pending_frames();
    void flush();
    void close_socket();
    void forget();
    void broken();

    std::filesystem::path m_executable;
    int m_socket = -1;
    pid_t m_pid = -1;
    guint m_read_watch = 0;
    guint m_write_watch = 0;
    struct ChildWatch;
    ChildWatch* m_child_watch = nullptr;  // owned by the child watch's source
    guint m_kill_timeout = 0;
    std::string m_outgoing;
    protocol::FrameDecoder m_decoder;
};

}  // namespace calmora::windows
