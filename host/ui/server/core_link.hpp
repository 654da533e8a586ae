#pragma once
// The window server's end of the socket pair to the core: framed JSON messages read and written
// on the GLib main loop without ever blocking. Writes are queued while the socket is full.

#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "protocol/frame.hpp"
#include "protocol/message.hpp"
#include "shared/result.hpp"

namespace calmora::ui {

class CoreLink {
public:
    struct Handlers {
        std::function<void(protocol::to_server::Message)> message;
        // End of file or an error: the core is gone. Called once.
        std::function<void()> closed;
    };

    // Takes over `fd` (a connected stream socket).
    static Result<std::unique_ptr<CoreLink>> open(int fd, Handlers handlers);
    ~CoreLink();
    CoreLink(const CoreLink&) = delete;
    CoreLink& operator=(const CoreLink&) = delete;

    // Fails, sending nothing, for a message too large for one frame. Once the link is closed,
    // messages are dropped quietly.
    Status send(const protocol::to_core::Message& message);
    bool is_closed() const { return m_closed; }

private:
    CoreLink(GSocket* socket, Handlers handlers);

    static gboolean on_readable(GSocket* socket, GIOCondition condition, gpointer self);
    static gboolean on_writable(GSocket* socket, GIOCondition condition, gpointer self);
    void read_available();
    void dispatch_frames();
    void flush();
    void close_link();

    GSocket* m_socket;
    GSource* m_read_source = nullptr;
    GSource* m_write_source = nullptr;
    Handlers m_handlers;
    protocol::FrameDecoder m_decoder;
    std::string m_outgoing;
    std::size_t m_outgoing_offset = 0;
    bool m_closed = false;
};

}  // namespace calmora::ui
