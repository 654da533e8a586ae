#pragma once
// How a break session is put in front of the person: the seam between the Scheduler, which
// decides when a break starts and what its end means, and whatever shows it (full-screen break
// windows today; a notice-only reminder or a native window would be another implementation).

#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/scheduler/schedule_state.hpp"

namespace calmora::scheduler {

// How a presented break went away.
enum class PresentationEnd {
    ended,     // at or after the session's end
    skipped,   // after the skip lock, before the end
    bypassed,  // before both: an escape, which the Scheduler answers by presenting it again
    failed,    // the presentation could not be made
};

struct PresentationReport {
    PresentationEnd how = PresentationEnd::ended;
    // Something of the session reached the screen; a break nobody saw ends silently.
    bool seen = false;
};

// What the person may do with the break besides waiting for its end (the skip lock and strictness
// are the session's): the Scheduler decides, the presentation offers it.
struct BreakControls {
    // Minutes a "Postpone" control moves the break on; none: no such control.
    std::optional<std::int64_t> postpone_minutes;

    bool operator==(const BreakControls&) const = default;
};

class BreakPresentation {
public:
    using Finished = std::function<void(const PresentationReport&)>;

    virtual ~BreakPresentation() = default;

    // Shows `session` of the break `definition` (its stored record), with `controls`, until it
    // goes away, then calls `finished` once. Replaces whatever was presented before, which then
    // reports nothing.
    virtual void present(const nlohmann::json& definition, const BreakSession& session, const BreakControls& controls,
                         Finished finished) = 0;
    // Takes the presented break away without a report (it counted as taken some other way).
    virtual void withdraw() = 0;
    // Between `present` and the moment everything it needs has been asked for; the Scheduler's
    // tick waits meanwhile.
    virtual bool opening() const = 0;
};

}  // namespace calmora::scheduler
