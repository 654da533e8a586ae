/*
 * Parses the built-in defaults on first use and shares that one object.
 */
#include "core/model/defaults.hpp"

namespace calmora::model {

const nlohmann::json& defaults() {
    static const nlohmann::json parsed = nlohmann::json::parse(defaults_json_text);
    return parsed;
}

}  // namespace calmora::model
