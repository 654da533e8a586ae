#include "core/model/break_store.hpp"

#include <exception>
#include <utility>

#include "core/base/log.hpp"
#include "core/base/translation.hpp"
#include "core/model/defaults.hpp"

namespace calmora::model {

using nlohmann::json;

namespace {

bool has_id(const json& definition, const std::string& id) {
    if (!definition.is_object()) return false;
    auto found = definition.find("id");
    return found != definition.end() && found->is_string() && found->get_ref<const std::string&>() == id;
}

// The presets as a first start seeds them: their names and descriptions in the user's language.
// From then on they are the user's own text and stay as stored, whatever the language.
json seeded_presets() {
    json presets = defaults().at("presets");
    for (auto& preset : presets) {
        for (const char* key : {"name", "description"}) {
            auto text = preset.find(key);
            if (text == preset.end() || !text->is_string() || text->get_ref<const std::string&>().empty()) continue;
            *text = g_dpgettext2(GETTEXT_PACKAGE, "break preset", text->get_ref<const std::string&>().c_str());
        }
    }
    return presets;
}

}  // namespace

BreakStore::BreakStore(KeyValueStore& store) : m_store(store) {}

void BreakStore::load() {
    m_is_loading = true;
    try {
        json stored = m_store.read_value(breaks_key);
        if (stored.is_array() && !stored.empty()) {
            // Exactly as stored: older records get no defaults filled in, odd ones stay odd.
            json before = std::exchange(m_breaks, std::move(stored));
            m_typed = read_breaks(m_breaks);
            changed.emit(m_breaks, before);
        } else {
            replace(seeded_presets());
        }
    } catch (const std::exception& error) {
        log::error(std::string("Failed to load breaks: ") + error.what());
        m_breaks = seeded_presets();
        m_typed = read_breaks(m_breaks);
    }
    m_is_loading = false;
}

void BreakStore::add(const json& definition) {
    json list = m_breaks;
    list.push_back(definition);
    replace(std::move(list));
}

void BreakStore::update(const std::string& id, const json& partial) {
    json list = m_breaks;
    for (auto& definition : list) {
        if (!has_id(definition, id) || !partial.is_object()) continue;
        for (const auto& [key, value] : partial.items()) definition[key] = value;
    }
    // Written even when no break has that id: the caller asked for a write of the list.
    replace(std::move(list));
}

void BreakStore::remove(const std::string& id) {
    json list = json::array();
    for (const auto& definition : m_breaks)
        if (!has_id(definition, id)) list.push_back(definition);
    replace(std::move(list));
}

void BreakStore::toggle(const std::string& id) {
    json list = m_breaks;
    for (auto& definition : list) {
        if (!has_id(definition, id)) continue;
        const auto found = definition.find("enabled");
        definition["enabled"] = !(found != definition.end() && is_truthy(*found));
    }
    replace(std::move(list));
}

void BreakStore::replace(json list) {
    json before = std::exchange(m_breaks, std::move(list));
    m_typed = read_breaks(m_breaks);
    changed.emit(m_breaks, before);
    // A copy: a subscriber may change the list again while this one is being written.
    const json written = m_breaks;
    m_store.write_value(breaks_key, written);
}

}  // namespace calmora::model
