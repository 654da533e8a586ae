#pragma once
// Framing of the messages between the core and the window server: each message is a 4-byte
// big-endian length followed by that many bytes of UTF-8 JSON text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bounded_json.hpp"
#include "shared/result.hpp"

namespace calmora::protocol {

// Larger frames are refused: no message of ours comes near it, so a bigger length means the
// stream is corrupt or the peer misbehaves. Senders check it too, so that one oversized message
// is refused alone instead of making the whole stream unusable for the other side.
inline constexpr std::uint32_t max_frame_bytes = 16 * 1024 * 1024;

// A message carries values that were read within `max_json_depth` (a page's call, a stored
// record) inside a few levels of its own: the message, an event's payload, a reply's list.
inline constexpr int max_message_depth = max_json_depth + 8;

// Fails, sending nothing, when the message's text is longer than `max_frame_bytes`.
Result<std::string> encode_frame(const nlohmann::json& message);

struct FrameError {
    std::string text;
};

// One decoded item: a message, or an error describing a frame that could not be read.
using DecodedFrame = std::variant<nlohmann::json, FrameError>;

// Collects bytes as they arrive and yields whole messages. A frame whose body is not a JSON
// object, or nests deeper than `max_message_depth`, yields an error and decoding goes on with
// the next frame; an oversized length makes the
// stream unusable (`broken()`), since the next frame boundary cannot be found again.
class FrameDecoder {
public:
    void feed(std::string_view bytes);
    std::optional<DecodedFrame> next();
    bool broken() const { return m_broken; }
    std::size_t buffered() const { return m_buffer.size() - m_offset; }

private:
    std::string m_buffer;
    std::size_t m_offset = 0;
    bool m_broken = false;
};

}  // namespace calmora::protocol
