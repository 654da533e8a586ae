#pragma once
// The page's files as the window server carries them: a read-only table from key ("/index.html")
// to Brotli-compressed bytes, fixed at build time. The table is a value so that tests can build
// their own; the window server uses the one generated from the page build.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace calmora::ui {

struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

class AssetTable {
public:
    AssetTable() = default;
    // The entries' keys and bytes must outlive the table.
    explicit AssetTable(std::vector<AssetEntry> entries);

    const AssetEntry* find(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return m_entries; }

private:
    std::vector<AssetEntry> m_entries;  // sorted by key
};

// The generated table of the page build (empty when the page was not built).
const AssetTable& embedded_assets();
// One "'sha256-…'" text per script of the page build, in the order the packer walked them.
std::span<const char* const> script_digests();
// The 32-pixel PNG window icon, or nothing when the build had none.
std::span<const std::uint8_t> window_icon_png();

}  // namespace calmora::ui
