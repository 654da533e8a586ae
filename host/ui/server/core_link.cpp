/*
 * Carries framed messages over a non-blocking stream socket, driven by sources on the default GLib
 * main context. Incoming bytes go from read_available into the decoder, and dispatch_frames hands
 * each decoded message to the handler. Outgoing frames are appended to one buffer that flush
 * writes at once if it can, and otherwise from a write source that exists only while the socket is
 * full. End of file, a socket error or a broken frame stream leads to close_link, after which the
 * m_closed flag stops all the loops.
 */
#include "ui/server/core_link.hpp"

#include <array>

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

// GLib calls a socket source's callback with the GSocketSourceFunc signature; the cast through
// a plain function pointer is how its API expects the callback to be stored.
GSourceFunc as_source_func(GSocketSourceFunc callback) {
    return reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(callback));
}

}  // namespace

Result<std::unique_ptr<CoreLink>> CoreLink::open(int fd, Handlers handlers) {
    GError* error = nullptr;
    GSocket* socket = g_socket_new_from_fd(fd, &error);
    if (!socket) {
        std::string text = "socket " + std::to_string(fd) + " cannot be used: " + error->message;
        g_error_free(error);
        return Error{text};
    }
    if (g_socket_get_socket_type(socket) != G_SOCKET_TYPE_STREAM) {
        // Dropping the last reference also closes the descriptor that the GSocket took over.
        g_object_unref(socket);
        return Error{"socket " + std::to_string(fd) + " is not a stream socket"};
    }
    // The read and write loops run until the socket reports that it would block; on a blocking
    // socket they would stall the main loop instead.
    g_socket_set_blocking(socket, FALSE);
    return std::unique_ptr<CoreLink>(new CoreLink(socket, std::move(handlers)));
}

CoreLink::CoreLink(GSocket* socket, Handlers handlers) : m_socket(socket), m_handlers(std::move(handlers)) {
    // Hang-ups and errors also wake the reader, whose next receive then tells end of file or the
    // error.
    m_read_source = g_socket_create_source(m_socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    g_source_set_callback(m_read_source, as_source_func(on_readable), this, nullptr);
    g_source_attach(m_read_source, nullptr);
}

CoreLink::~CoreLink() {
    // The sources carry a bare pointer to this object, so they are destroyed before it goes. The
    // closed handler is not called from here.
    if (m_read_source) {
        g_source_destroy(m_read_source);
        g_source_unref(m_read_source);
    }
    if (m_write_source) {
        g_source_destroy(m_write_source);
        g_source_unref(m_write_source);
    }
    g_socket_close(m_socket, nullptr);
    g_object_unref(m_socket);
}

Status CoreLink::send(const protocol::to_core::Message& message) {
    if (m_closed) return ok_status();
    auto frame = protocol::encode_frame(protocol::encode(message));
    // Nothing has been queued yet at this point, so a refused message leaves the frames before it
    // intact.
    if (!frame) return Error{frame.error()};
    m_outgoing += *frame;
    // With a write source present the socket is known to be full, and on_writable will send this
    // frame after the earlier ones. A write failure is told through the closed handler, not
    // through this result.
    if (!m_write_source) flush();
    return ok_status();
}

gboolean CoreLink::on_readable(GSocket*, GIOCondition, gpointer self) {
    static_cast<CoreLink*>(self)->read_available();
    return G_SOURCE_CONTINUE;
}

gboolean CoreLink::on_writable(GSocket*, GIOCondition, gpointer self) {
    auto* link = static_cast<CoreLink*>(self);
    link->flush();
    // flush may have destroyed this very source; returning continue does not bring it back.
    return G_SOURCE_CONTINUE;
}

void CoreLink::read_available() {
    std::array<char, 64 * 1024> buffer;
    // Checked on each turn because a message handler may send, and a failed write closes the link
    // in the middle of reading.
    while (!m_closed) {
        GError* error = nullptr;
        const gssize received = g_socket_receive(m_socket, buffer.data(), buffer.size(), nullptr, &error);
        if (received > 0) {
            m_decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
            dispatch_frames();
            continue;
        }
        if (received < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            g_error_free(error);
            return;
        }
        if (error) {
            log::warning(std::string("connection to the core failed: ") + error->message);
            g_error_free(error);
        }
        // Reached with no error when zero bytes were received, which is end of file, and also
        // after a real error.
        close_link();
    }
}

void CoreLink::dispatch_frames() {
    while (!m_closed) {
        auto frame = m_decoder.next();
        // A read can end in the middle of a frame; the rest is awaited from the next read.
        if (!frame) break;
        if (auto* frame_error = std::get_if<protocol::FrameError>(&*frame)) {
            log::warning("unreadable message from the core: " + frame_error->text);
            // A single bad frame is skipped, but a broken decoder can find no further frames, so
            // the link ends.
            if (m_decoder.broken()) close_link();
            continue;
        }
        auto message = protocol::decode_to_server(std::get<nlohmann::json>(*frame));
        if (!message) {
            log::warning("unusable message from the core: " + message.error());
            continue;
        }
        m_handlers.message(std::move(*message));
    }
}

void CoreLink::flush() {
    while (!m_closed && m_outgoing_offset < m_outgoing.size()) {
        GError* error = nullptr;
        const gssize sent = g_socket_send(m_socket, m_outgoing.data() + m_outgoing_offset,
                                          m_outgoing.size() - m_outgoing_offset, nullptr, &error);
        if (sent >= 0) {
            // A send may take only part: of 100000 queued bytes, 60000 sent leaves the offset at
            // 60000 and 40000 to go. New frames are appended behind, so the offset stays right.
            m_outgoing_offset += static_cast<std::size_t>(sent);
            continue;
        }
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            g_error_free(error);
            if (!m_write_source) {
                m_write_source = g_socket_create_source(m_socket, G_IO_OUT, nullptr);
                g_source_set_callback(m_write_source, as_source_func(on_writable), this, nullptr);
                g_source_attach(m_write_source, nullptr);
            }
            return;
        }
        // A core that has ended (or told us to quit) closes its end first; that is the normal
        // way out, not a failure worth a warning.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE) ||
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED))
            log::debug(std::string("the core has closed the connection: ") + error->message);
        else
            log::warning(std::string("cannot write to the core: ") + error->message);
        g_error_free(error);
        close_link();
        return;
    }
    m_outgoing.clear();
    m_outgoing_offset = 0;
    // An idle socket is nearly always writable, so a source kept after the queue has drained would
    // fire without pause.
    if (m_write_source) {
        g_source_destroy(m_write_source);
        g_source_unref(m_write_source);
        m_write_source = nullptr;
    }
}

void CoreLink::close_link() {
    if (m_closed) return;
    // Set before the handler runs, so a nested call returns early and closed is told once.
    m_closed = true;
    m_outgoing.clear();
    m_outgoing_offset = 0;
    if (m_read_source) {
        g_source_destroy(m_read_source);
        g_source_unref(m_read_source);
        m_read_source = nullptr;
    }
    if (m_write_source) {
        g_source_destroy(m_write_source);
        g_source_unref(m_write_source);
        m_write_source = nullptr;
    }
    if (m_handlers.closed) m_handlers.closed();
}

}  // namespace calmora::ui
