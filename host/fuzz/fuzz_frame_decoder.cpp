// The byte stream from the other process, cut into reads of varying sizes: the frames found must
// not depend on where the reads were cut, a broken stream stays broken, and every message found
// comes out of the decoder again when framed anew. What the messages say is fuzz_messages' part.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "protocol/frame.hpp"

namespace {

using calmora::protocol::DecodedFrame;
using calmora::protocol::FrameDecoder;
using calmora::protocol::FrameError;
using nlohmann::json;

struct Outcome {
    std::vector<DecodedFrame> frames;
    bool broken = false;
};

bool same_frame(const DecodedFrame& a, const DecodedFrame& b) {
    if (a.index() != b.index()) return false;
    if (const auto* message = std::get_if<json>(&a)) return *message == std::get<json>(b);
    return std::get<FrameError>(a).text == std::get<FrameError>(b).text;
}

void drain(FrameDecoder& decoder, Outcome& outcome) {
    while (auto frame = decoder.next()) outcome.frames.push_back(std::move(*frame));
    outcome.broken = decoder.broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the read sizes; the rest is the stream.
    const unsigned seed = data[0];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    FrameDecoder whole;
    whole.feed(stream);
    Outcome at_once;
    drain(whole, at_once);

    FrameDecoder pieces;
    Outcome in_pieces;
    std::size_t fed = 0;
    unsigned state = seed;
    while (fed < stream.size()) {
        state = state * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(stream.size() - fed, 1 + (state >> 16) % 40);
        pieces.feed(stream.substr(fed, piece));
        fed += piece;
        // Draining after some reads and not others: frames may finish anywhere in a read.
        if ((state >> 8) & 1) drain(pieces, in_pieces);
    }
    drain(pieces, in_pieces);

    FUZZ_CHECK(at_once.broken == in_pieces.broken);
    FUZZ_CHECK(at_once.frames.size() == in_pieces.frames.size());
    for (std::size_t index = 0; index < at_once.frames.size(); ++index)
        FUZZ_CHECK(same_frame(at_once.frames[index], in_pieces.frames[index]));
    if (at_once.broken) {
        whole.feed(stream);
        FUZZ_CHECK(!whole.next());
    }

    for (const auto& frame : at_once.frames) {
        const auto* message = std::get_if<json>(&frame);
        if (!message) continue;
        FUZZ_CHECK(message->is_object());
        // A decoded message framed again decodes to itself.
        FrameDecoder again;
        auto encoded = calmora::protocol::encode_frame(*message);
        FUZZ_CHECK(encoded.ok());
        again.feed(*encoded);
        auto reread = again.next();
        FUZZ_CHECK(reread && std::holds_alternative<json>(*reread) && std::get<json>(*reread) == *message);
    }
    return 0;
}
