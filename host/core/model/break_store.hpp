#pragma once
// The ordered list of breaks: seeded with the presets, changed in memory first, subscribers told
// with the new and the previous list, then written through whole.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/signal.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/records.hpp"

namespace calmora::model {

inline constexpr const char* breaks_key = "calmora_breaks_v1";

class BreakStore {
public:
    explicit BreakStore(KeyValueStore& store);

    void load();
    void add(const nlohmann::json& definition);
    void update(const std::string& id, const nlohmann::json& partial);
    void remove(const std::string& id);
    void toggle(const std::string& id);

    // Always a JSON array (stored records exactly as they were).
    const nlohmann::json& breaks() const { return m_breaks; }
    // The list read once per change: element i is `breaks()[i]` as `read_break` reads it.
    const std::vector<BreakDefinition>& typed() const { return m_typed; }
    bool is_loading() const { return m_is_loading; }

    Signal<const nlohmann::json& /*now*/, const nlohmann::json& /*before*/> changed;

private:
    void replace(nlohmann::json list);

    KeyValueStore& m_store;
    nlohmann::json m_breaks = nlohmann::json::array();
    std::vector<BreakDefinition> m_typed;
    bool m_is_loading = true;
};

}  // namespace calmora::model
