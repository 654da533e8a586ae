#include "core/model/store_layout.hpp"

#include "shared/bounded_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace calmora::model {

using nlohmann::json;

namespace {

struct SerializeError {
    std::string reason;
};

// Checks that `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); the store file is UTF-8 and a reader must be able to parse what we write.
bool valid_utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, low = 0xA0;
        else if (lead == 0xED)
            length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = 3;
        else if (lead == 0xF0)
            length = 4, low = 0x90;
        else if (lead == 0xF4)
            length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else
            return false;
        if (i + length > size) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

void write_string(std::string& out, const std::string& text) {
    if (!valid_utf8(text)) throw SerializeError{"a text is not valid UTF-8"};
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A number as JavaScript's JSON.stringify writes it, so that a file written by the page or by
// the core reads the same: the shortest digits that read back as the same double, no fraction
// on a whole number, plain decimals from 1e-6 up to 1e21 and an exponent with its sign beyond
// ("1e+21", "1.5e-7"); negative zero is "0".
void write_double(std::string& out, double number) {
    if (!std::isfinite(number)) throw SerializeError{"a number is not finite"};
    if (number == 0) {
        out += '0';
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), number, std::chars_format::scientific);
    std::string text(buffer, result.ptr);  // "-d.ddde+XX"
    if (text[0] == '-') {
        out += '-';
        text.erase(0, 1);
    }
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // the point
    // The value is 0.digits × 10^n.
    const int n = std::stoi(text.substr(e + 1)) + 1;
    const int k = static_cast<int>(digits.size());
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += n - 1 >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(n - 1));
    }
}

void write_newline(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void write_value(std::string& out, const json& value, int depth) {
    // Each level indents every line below it, so a deep value would grow the file with the
    // square of its depth; nothing deeper than a store may be read back is written at all.
    if (value.is_structured() && depth >= max_json_depth)
        throw SerializeError{"a value is " + too_deep_text(max_json_depth)};
    switch (value.type()) {
        case json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            // nlohmann's object_t is a std::map<std::string, ...>; std::string compares through
            // char_traits<char>, which orders as unsigned bytes, so this is byte order also for
            // keys beyond ASCII.
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                write_newline(out, depth + 1);
                write_string(out, key);
                out += ": ";
                write_value(out, member, depth + 1);
            }
            write_newline(out, depth);
            out += '}';
            return;
        }
        case json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                write_newline(out, depth + 1);
                write_value(out, element, depth + 1);
            }
            write_newline(out, depth);
            out += ']';
            return;
        }
        case json::value_t::string:
            write_string(out, value.get_ref<const std::string&>());
            return;
        case json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            return;
        case json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            return;
        case json::value_t::number_float:
            write_double(out, value.get<double>());
            return;
        case json::value_t::null:
            out += "null";
            return;
        case json::value_t::binary:
            throw SerializeError{"binary data has no JSON form"};
        case json::value_t::discarded:
            throw SerializeError{"a value was discarded"};
    }
}

}  // namespace

Result<std::string> serialize_store(const json& object) {
    try {
        std::string out;
        write_value(out, object, 0);
        return out;
    } catch (const SerializeError& error) {
        return Error{"Failed to serialize store. " + error.reason};
    }
}

}  // namespace calmora::model
