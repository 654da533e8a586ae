#pragma once
// What became of a break that came due. The names below are the one place that spells each
// outcome, for the history file and for the pages alike; a new outcome is one more enumerator
// and one more name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/clock.hpp"

namespace calmora::history {

enum class Outcome : std::uint8_t {
    taken,               // the break ran to its end
    skipped,             // closed after the skip lock, before its end
    bypassed,            // closed before the skip lock (the break then comes back)
    postponed,           // moved on: a minute while the person was away, or from the break window
    paused_while_idle,   // held back with the whole schedule while the person was away
    counted_while_away,  // a lock or a sleep at least as long as the break counted as taking it
    held,                // waited, once due, for a call or full-screen work to end
};

inline constexpr std::array<std::pair<Outcome, std::string_view>, 7> outcome_names{{
    {Outcome::taken, "taken"},
    {Outcome::skipped, "skipped"},
    {Outcome::bypassed, "bypassed"},
    {Outcome::postponed, "postponed"},
    {Outcome::paused_while_idle, "pausedWhileIdle"},
    {Outcome::counted_while_away, "countedWhileAway"},
    {Outcome::held, "held"},
}};

inline constexpr std::size_t outcome_count = outcome_names.size();

std::string_view outcome_name(Outcome outcome);
// Nothing for a name this version does not know (a newer version may have written it).
std::optional<Outcome> outcome_from_name(std::string_view name);
// The position of `outcome` in `outcome_names`, for tables indexed by outcome.
std::size_t outcome_index(Outcome outcome);

// One outcome of one break, as the scheduler reports it.
struct BreakOutcome {
    Instant at = 0;
    std::string break_id;
    std::string break_name;
    Outcome outcome = Outcome::taken;
};

}  // namespace calmora::history
