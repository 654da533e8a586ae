#pragma once
// The text of a store file, apart from how the file is read, written and kept (store_service).

#include <string>

#include <nlohmann/json.hpp>

#include "shared/result.hpp"

namespace calmora::model {

// The file layout of a store: two-space indentation, one member or element per line, ": "
// between key and value, nested members in ascending byte order of their keys, integers as
// integers, other numbers as JavaScript's JSON.stringify writes them (shortest round-trip digits,
// whole numbers without a fraction), {} and [] when empty, no final newline.
// Fails with a text beginning "Failed to serialize store." for what JSON cannot hold (a text that
// is not UTF-8, a number that is not finite, binary data).
Result<std::string> serialize_store(const nlohmann::json& object);

}  // namespace calmora::model
