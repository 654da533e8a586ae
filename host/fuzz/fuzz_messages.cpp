// One message body as the other process might send it: any JSON text that the frame decoder
// passes. Decoding never throws; what decodes comes back unchanged after encoding it again, and
// every field the decoder kept has the value it was sent with (a number is never cut or wrapped
// to fit).
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "protocol/frame.hpp"
#include "protocol/message.hpp"

namespace {

using nlohmann::json;

// Whether every member of `kept` that `sent` also has holds the same value, looking into nested
// objects and lists the same way. Members only `kept` has are the decoder's defaults.
bool kept_as_sent(const json& kept, const json& sent) {
    if (kept.is_object() && sent.is_object()) {
        for (const auto& [key, value] : kept.items()) {
            auto found = sent.find(key);
            if (found != sent.end() && !kept_as_sent(value, *found)) return false;
        }
        return true;
    }
    if (kept.is_array() && sent.is_array()) {
        if (kept.size() != sent.size()) return false;
        for (std::size_t index = 0; index < kept.size(); ++index)
            if (!kept_as_sent(kept[index], sent[index])) return false;
        return true;
    }
    return kept == sent;
}

template <typename Decode>
void check_direction(const json& message, Decode decode) {
    auto decoded = decode(message);
    if (!decoded) {
        FUZZ_CHECK(!decoded.error().empty());
        return;
    }
    const json encoded = calmora::protocol::encode(*decoded);
    FUZZ_CHECK(kept_as_sent(encoded, message));
    auto again = decode(encoded);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(calmora::protocol::encode(*again) == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Messages arrive only through the frame decoder, which reads them within its depth.
    const auto parsed = calmora::parse_bounded_json(text, calmora::protocol::max_message_depth);
    if (!parsed) return 0;
    const json& message = *parsed;
    check_direction(message, [](const json& m) { return calmora::protocol::decode_to_core(m); });
    check_direction(message, [](const json& m) { return calmora::protocol::decode_to_server(m); });
    return 0;
}
