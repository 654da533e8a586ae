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

namespace calmora::protocol {

// Larger frames are refused: no message of ours comes near it, so a bigger length means the
// stream is corrupt or the peer misbehaves.
inline constexpr std::uint32_t max_frame_bytes = 16 * 1024 * 1024;

std::string encode_frame(const nlohmann::json& message);

struct FrameError {
    std::string text;
};

// One decoded item: a message, or an error describing a frame that could not be read.
using DecodedFrame = std::variant<nlohmann::json, FrameError>;

// Collects bytes as they arrive and yields whole messages. A frame whose body is not a JSON
// object yields an error and decoding goes on with the next frame; an oversized length makes the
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
