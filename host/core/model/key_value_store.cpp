/*
 * Reads and writes single values through the store service, turning each failure into a log line.
 * Both directions first obtain the store handle, which is loaded once and then remembered. Reads
 * give null for a failure just as for a missing value, so callers cannot tell these apart.
 */
#include "core/model/key_value_store.hpp"

#include <cmath>

#include "core/base/log.hpp"

namespace calmora::model {

using nlohmann::json;

bool is_truthy(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return false;
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case json::value_t::number_float: {
            const double number = value.get<double>();
            // NaN compares unequal to 0.0, so it needs a check of its own to count as nothing
            // stored.
            return number != 0.0 && !std::isnan(number);
        }
        case json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        default:
            return true;
    }
}

KeyValueStore::KeyValueStore(StoreService& service) : m_service(service) {}

Result<StoreHandle> KeyValueStore::handle() {
    // The optional records that a load was tried, and the result inside it whether it worked.
    if (!m_handle) m_handle = m_service.load(store_file_name);
    return *m_handle;
}

json KeyValueStore::read_value(const std::string& key) {
    auto store = handle();
    if (!store) {
        log::error("[KeyValueStore] read error: " + store.error());
        return nullptr;
    }
    auto entry = m_service.get(*store, key);
    if (!entry) {
        log::error("[KeyValueStore] read error: " + entry.error());
        return nullptr;
    }
    auto& [value, exists] = *entry;
    if (!exists || !is_truthy(value)) return nullptr;
    // `value` names a part of `entry`, so without the move the return would copy the whole JSON
    // value.
    return std::move(value);
}

void KeyValueStore::write_value(const std::string& key, const json& value) {
    auto store = handle();
    if (!store) {
        log::error("[KeyValueStore] write error: " + store.error());
        return;
    }
    // When the value cannot be set, the save is skipped.
    if (auto set = m_service.set(*store, key, value); !set) {
        log::error("[KeyValueStore] write error: " + set.error());
        return;
    }
    if (auto saved = m_service.save(*store); !saved) log::error("[KeyValueStore] write error: " + saved.error());
}

void KeyValueStore::write_value_within(const std::string& key, const json& value, std::chrono::milliseconds at_most) {
    auto store = handle();
    if (!store) {
        log::error("[KeyValueStore] write error: " + store.error());
        return;
    }
    // No save call follows, as the service is handed the time limit along with the value.
    if (auto set = m_service.set_saving_within(*store, key, value, at_most); !set)
        log::error("[KeyValueStore] write error: " + set.error());
}

}  // namespace calmora::model
