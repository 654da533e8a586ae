#pragma once
// The model's persistence over the one store file "calmora_store.json": `read_value` gives a
// key's value or null, `write_value` sets it and saves the file. Neither fails outward; failures
// are logged with a label.

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/store_service.hpp"

namespace calmora::model {

inline constexpr const char* store_file_name = "calmora_store.json";

// Whether a JSON value counts as "something stored": false, 0, "", null (and NaN) do not; every
// other value does, empty lists and objects included. Also the rule by which a break's `enabled`
// is flipped when it holds something other than a boolean.
bool is_truthy(const nlohmann::json& value);

class KeyValueStore {
public:
    explicit KeyValueStore(StoreService& service);

    // Null for an absent key and for the values false, 0, "" and null.
    nlohmann::json read_value(const std::string& key);
    void write_value(const std::string& key, const nlohmann::json& value);
    // Sets the value now (readers see it at once) and writes the file within `at_most`.
    void write_value_within(const std::string& key, const nlohmann::json& value, std::chrono::milliseconds at_most);

private:
    // The store is loaded at the first read or write; a failed load is not retried.
    Result<StoreHandle> handle();

    StoreService& m_service;
    std::optional<Result<StoreHandle>> m_handle;
};

}  // namespace calmora::model
