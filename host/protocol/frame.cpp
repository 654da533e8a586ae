/*
 * Turns JSON messages into length-prefixed frames and cuts an incoming byte stream back into
 * messages. `feed` appends whatever arrived, and `next` takes at most one item out, so it has to
 * be called until it returns nothing. `m_offset` marks how much of `m_buffer` has been consumed.
 */
#include "protocol/frame.hpp"

namespace calmora::protocol {

Result<std::string> encode_frame(const nlohmann::json& message) {
    // Invalid UTF-8 inside strings is replaced rather than thrown on: a message must never fail
    // to send because a page handed over a broken string.
    std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (body.size() > max_frame_bytes)
        return Error{"a message of " + std::to_string(body.size()) + " bytes exceeds the limit of " +
                     std::to_string(max_frame_bytes) + " bytes"};
    // The limit check above keeps this cast from cutting the size. A body of 300 bytes (0x12c)
    // gets the prefix 00 00 01 2c.
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame;
    frame.reserve(4 + body.size());
    frame.push_back(static_cast<char>((length >> 24) & 0xff));
    frame.push_back(static_cast<char>((length >> 16) & 0xff));
    frame.push_back(static_cast<char>((length >> 8) & 0xff));
    frame.push_back(static_cast<char>(length & 0xff));
    frame += body;
    return frame;
}

void FrameDecoder::feed(std::string_view bytes) {
    if (m_broken) return;
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

std::optional<DecodedFrame> FrameDecoder::next() {
    if (m_broken || buffered() < 4) return std::nullopt;
    // Read as unsigned, so that a byte such as 0xc8 counts as 200 and not as a negative number.
    const auto* head = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_offset);
    const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                 (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
    if (length > max_frame_bytes) {
        m_broken = true;
        return FrameError{"frame of " + std::to_string(length) + " bytes exceeds the limit"};
    }
    // Nothing is consumed yet; the next call reads the same prefix again once more bytes are in.
    if (buffered() < 4 + std::size_t{length}) return std::nullopt;
    std::string_view body(m_buffer.data() + m_offset + 4, length);
    auto parsed = parse_bounded_json(body, max_message_depth);
    // Moved past the frame before `parsed` is examined, so a refused body is skipped and not read
    // again.
    m_offset += 4 + length;
    // Drop consumed bytes now and then (never while `body` still points into the buffer).
    if (m_offset > 64 * 1024 && m_offset * 2 > m_buffer.size()) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    if (!parsed) return FrameError{"frame refused: " + parsed.error()};
    if (!parsed->is_object()) return FrameError{"frame is not a JSON object"};
    return DecodedFrame{std::move(*parsed)};
}

}  // namespace calmora::protocol
