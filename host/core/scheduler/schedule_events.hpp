#pragma once
// What happened to a break beyond starting it, for whoever keeps a record of breaks.

#include <string>

#include "core/base/clock.hpp"

namespace calmora::scheduler {

enum class ScheduleEventKind {
    counted_while_away,  // time away counted as the break taken
    held,                // a due break waits for a call or full-screen work to end
    hold_ended,          // the held break may start (the hold ended, or lasted the longest allowed)
    snoozed,             // moved on from its notice
    postponed,           // moved on from its break window, which closed
};

struct ScheduleEvent {
    ScheduleEventKind kind;
    std::string break_id;
    Instant at = 0;
};

}  // namespace calmora::scheduler
