/*
 * Escapes text in one pass over its bytes, so a character of several bytes becomes several
 * escapes.
 */
#include "core/base/percent_encoding.hpp"

namespace calmora {

std::string percent_encoded(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Unsigned, since a negative char would index outside the table below.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            result += c;
        } else {
            result += '%';
            // High half first: 0xE9 takes entries 14 and 9, giving %E9.
            result += hex[byte >> 4];
            result += hex[byte & 0x0F];
        }
    }
    return result;
}

}  // namespace calmora
