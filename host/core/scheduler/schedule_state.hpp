#pragma once
// The scheduler's persisted state: every break's next due time and the break being shown.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"

namespace calmora::scheduler {

inline constexpr const char* schedule_state_key = "calmora_schedule_state_v1";

struct BreakSession {
    std::string break_id;
    Instant started_at = 0;
    Instant ends_at = 0;
    Instant skip_allowed_at = 0;
    // A strict break: nothing in its window ends it early, and its skip lock runs to its end.
    bool strict = false;

    // The one rule for ending a break early: from the skip lock's end, or once the break is over.
    // Before that, a window that goes away is an escape.
    bool may_end_at(Instant now) const { return now >= skip_allowed_at || now >= ends_at; }

    bool operator==(const BreakSession&) const = default;
};

struct ScheduleState {
    // Break id → due time. Entries are never removed: a deleted break's entry stays, unused.
    std::map<std::string, Instant> next_trigger_times;
    std::optional<BreakSession> active_break_session;

    // {nextTriggerTimes: {id: ms}, activeBreakSession: {breakId, startedAt, endsAt, skipAllowedAt,
    // strict?: true} | null}; `strict` is written only for a strict break.
    nlohmann::json to_json() const;
    // Reads whatever was stored: a field of the wrong type reads as absent (an entry that is no
    // number is left out, a session missing any field is none); anything but an object is empty.
    static ScheduleState from_json(const nlohmann::json& record);
};

}  // namespace calmora::scheduler
