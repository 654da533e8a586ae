/*
 * Translates between outcomes, their spelled names and their table positions by searching
 * `outcome_names`.
 */
#include "core/history/outcome.hpp"

namespace calmora::history {

std::size_t outcome_index(Outcome outcome) {
    for (std::size_t i = 0; i < outcome_names.size(); ++i)
        if (outcome_names[i].first == outcome) return i;
    // A value missing from the table gets the first position, that of `taken`.
    return 0;
}

std::string_view outcome_name(Outcome outcome) { return outcome_names[outcome_index(outcome)].second; }

std::optional<Outcome> outcome_from_name(std::string_view name) {
    for (const auto& [outcome, spelled] : outcome_names)
        if (spelled == name) return outcome;
    return std::nullopt;
}

}  // namespace calmora::history
