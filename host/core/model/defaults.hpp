#pragma once
// The default settings, the preset breaks and the values of a new break, from defaults.json.
// The "timezone" of the default working hours is empty there: the settings store fills in the
// system's zone at start.

#include <nlohmann/json.hpp>

namespace calmora::model {

extern const char* const defaults_json_text;

// Parsed once; the members "settings", "presets" and "newBreak".
const nlohmann::json& defaults();

}  // namespace calmora::model
