/*
 * Sorts the entries once at construction so that each lookup can be a binary search; both must
 * compare keys the same way.
 */
#include "ui/assets/asset_table.hpp"

#include <algorithm>

namespace calmora::ui {

AssetTable::AssetTable(std::vector<AssetEntry> entries) : m_entries(std::move(entries)) {
    std::sort(m_entries.begin(), m_entries.end(),
              [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
    // The search stops at the first key not below the wanted one, which may be a different key.
    if (it == m_entries.end() || it->key != key) return nullptr;
    return &*it;
}

}  // namespace calmora::ui
