/*
 * Turns a request path into an unpacked file with its content type. get_asset cleans and decodes
 * the path, then tries up to four keys in turn; load_entry looks each one up in the table,
 * decompresses it and derives the type from key and bytes. A key that is absent or does not
 * decompress is logged at debug level and counts as a miss, so the next one gets its turn. No
 * result is kept between calls, so each request decompresses again.
 */
#include "ui/assets/asset_lookup.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <brotli/decode.h>
#include <glib.h>

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

// Brotli's own working buffers stay small; the output grows 4 KiB at a time.
constexpr std::size_t decode_buffer_bytes = 4096;

// GLib replaces each invalid byte with U+FFFD. Because the length is passed, an embedded NUL
// counts as invalid too, so the copy below is not cut short at it.
std::string make_valid_utf8(std::string_view text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view without_query_and_fragment(std::string_view path) {
    // npos is the largest value, so an absent mark loses to a present one, and with neither the
    // whole path stays.
    return path.substr(0, std::min(path.find('?'), path.find('#')));
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // Must come first: with a longer suffix, the iterator below would point before the start of
    // the text.
    if (text.size() < suffix.size()) return false;
    return std::equal(
        suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

std::string lower_extension(std::string_view key) {
    const auto slash = key.rfind('/');
    const auto dot = key.rfind('.');
    // A dot in a folder name is no extension: in "/v1.2/app" the last dot is at 3 and the last
    // slash at 5, so the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string extension(key.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::optional<std::string> content_type_by_signature(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (bytes.starts_with("\xff\xd8\xff"sv)) return "image/jpeg";
    if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv)) return "image/gif";
    // Bytes 4 to 7 hold the RIFF length, which varies, so they are skipped.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return "image/webp";
    return std::nullopt;
}

std::optional<Asset> load_entry(const AssetTable& table, const std::string& key) {
    const AssetEntry* entry = table.find(key);
    if (!entry) {
        log::debug("asset " + key + " not found");
        return std::nullopt;
    }
    auto bytes = decompress_asset(entry->compressed);
    if (!bytes) {
        log::debug("asset " + key + " cannot be decompressed");
        return std::nullopt;
    }
    // Braced initializers run left to right, so the type is read from the bytes before they are
    // moved away.
    Asset asset{key, content_type_of(key, *bytes), std::move(*bytes)};
    // Only pages are repaired; changing bytes in an image would corrupt it.
    if (ends_with_ignoring_case(key, ".html")) asset.bytes = make_valid_utf8(asset.bytes);
    return asset;
}

}  // namespace

// "%41" becomes 4 * 16 + 1 = 65, "A". For a malformed escape only the percent sign is replaced, so
// "%4G" gives U+FFFD followed by "4G".
std::string percent_decode(std::string_view text) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            decoded += replacement;
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Validity is checked on the whole text, since one character may span several escapes, as in
    // "%C3%A9".
    return make_valid_utf8(decoded);
}

std::optional<std::string> decompress_asset(std::span<const std::uint8_t> compressed) {
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!decoder) return std::nullopt;
    std::string output;
    std::array<std::uint8_t, decode_buffer_bytes> buffer;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    BrotliDecoderResult result;
    do {
        // The buffer is reused each round, and only the part the decoder filled is appended: 5000
        // bytes arrive as 4096 and then 904.
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
        output.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(decoder);
    // Truncated input stops asking for more input; bytes after the end of the stream leave input
    // unread. Both mean the table entry is not what the packer wrote.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return output;
}

std::string content_type_of(std::string_view key, std::string_view bytes) {
    // Ahead of the signatures because SVG is text without one, and would otherwise end up as
    // text/html. For other keys a known signature beats the extension.
    if (ends_with_ignoring_case(key, ".svg")) return "image/svg+xml";
    if (auto by_signature = content_type_by_signature(bytes)) return *by_signature;
    const std::string extension = lower_extension(key);
    if (extension == "js" || extension == "mjs") return "text/javascript";
    if (extension == "css") return "text/css";
    if (extension == "json") return "application/json";
    return "text/html";
}

Result<Asset> get_asset(const AssetTable& table, std::string_view request_path) {
    // Cut before decoding, so an encoded "%3F" stays part of the name and does not start a query.
    std::string_view path = without_query_and_fragment(request_path);
    // Makes "/docs/" and "/docs" equal, and leaves "/" empty so that it becomes index.html below.
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::string decoded = percent_decode(path);
    const std::string name = decoded.empty() ? "index.html" : decoded.starts_with('/') ? decoded.substr(1) : decoded;

    // "/docs" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html". The last
    // makes an unknown path answer with the start page, so the error below is reached only when
    // that page cannot be loaded either.
    for (const std::string& candidate :
         {"/" + name, "/" + name + ".html", "/" + name + "/index.html", std::string("/index.html")}) {
        if (auto asset = load_entry(table, candidate)) return std::move(*asset);
    }
    return Error{"asset not found: " + std::string(request_path)};
}

}  // namespace calmora::ui
