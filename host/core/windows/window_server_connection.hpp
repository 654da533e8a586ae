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

class WindowServerConnection {
public:
    explicit WindowServerConnection(std::filesystem::path executable);
    ~WindowServerConnection();
    WindowServerConnection(const WindowServerConnection&) = delete;
    WindowServerConnection& operator=(const WindowServerConnection&) = delete;

    Status start();
    bool running() const { return m_socket >= 0; }
    void send(const protocol::to_server::Message& message);
    // Sends `quit` and forgets the server; it exits on its own.
    void stop();
    pid_t pid() const { return m_pid; }

    std::function<void(protocol::to_core::Message)> on_message;
    // The connection ended without `stop` (the server exited, crashed or broke the protocol).
    std::function<void()> on_lost;

private:
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer data);
    static gboolean on_writable(gint fd, GIOCondition condition, gpointer data);
    void flush();
    void disconnect();
    void lost();

    std::filesystem::path m_executable;
    int m_socket = -1;
    pid_t m_pid = -1;
    guint m_read_watch = 0;
    guint m_write_watch = 0;
    std::string m_outgoing;
    protocol::FrameDecoder m_decoder;
};

}  // namespace calmora::windows
