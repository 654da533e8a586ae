#pragma once
// Mapping a request path of the page scheme to an embedded asset. Every path that names no
// asset serves the page document, since the page has one document and picks its view from the
// query; only a table without "/index.html" can make a request fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/result.hpp"
#include "ui/assets/asset_table.hpp"

namespace calmora::ui {

struct Asset {
    std::string key;  // the table key that was served, e.g. "/index.html"
    std::string content_type;
    std::string bytes;  // decompressed
};

// Looks up the asset for `request_path`. A query or fragment still attached is ignored.
Result<Asset> get_asset(const AssetTable& table, std::string_view request_path);

// Percent-decodes `text` into UTF-8: a "%" not followed by two hex digits, and decoded bytes
// that are not valid UTF-8, become U+FFFD instead of failing the request.
std::string percent_decode(std::string_view text);

// Decompresses a Brotli stream; nothing when it is truncated, corrupt, or has trailing bytes.
std::optional<std::string> decompress_asset(std::span<const std::uint8_t> compressed);

// The content type for an asset of that key and content.
std::string content_type_of(std::string_view key, std::string_view bytes);

}  // namespace calmora::ui
