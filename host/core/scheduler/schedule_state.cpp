#include "core/scheduler/schedule_state.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/records.hpp"

namespace calmora::scheduler {

using nlohmann::json;

namespace {

// An instant as stored: any finite JSON number in the range of instants, to the millisecond.
// Beyond about 285,000 years either way a number is no instant: it reads as absent, whole or not,
// so the scheduler's arithmetic on due times never nears the limits of the type.
std::optional<Instant> instant_value(const json& value) {
    constexpr Instant limit = 9'000'000'000'000'000;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number < static_cast<std::uint64_t>(limit)) return static_cast<Instant>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<Instant>();
        if (number > -limit && number < limit) return number;
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::fabs(number) < static_cast<double>(limit))
            return static_cast<Instant>(std::llround(number));
    }
    return std::nullopt;
}

std::optional<Instant> instant_member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? std::nullopt : instant_value(*it);
}

}  // namespace

json ScheduleState::to_json() const {
    json times = json::object();
    for (const auto& [id, at] : next_trigger_times) times[id] = at;
    json session = nullptr;
    if (active_break_session) {
        session = json{{"breakId", active_break_session->break_id},
                       {"startedAt", active_break_session->started_at},
                       {"endsAt", active_break_session->ends_at},
                       {"skipAllowedAt", active_break_session->skip_allowed_at}};
        if (active_break_session->strict) session["strict"] = true;
    }
    return json{{"nextTriggerTimes", times}, {"activeBreakSession", session}};
}

ScheduleState ScheduleState::from_json(const json& record) {
    ScheduleState state;
    if (!record.is_object()) return state;

    if (auto times = record.find("nextTriggerTimes"); times != record.end() && times->is_object()) {
        for (const auto& [id, value] : times->items())
            if (auto at = instant_value(value)) state.next_trigger_times[id] = *at;
    }

    if (auto session = record.find("activeBreakSession"); session != record.end() && session->is_object()) {
        auto break_id = model::read_text(*session, "breakId");
        auto started_at = instant_member(*session, "startedAt");
        auto ends_at = instant_member(*session, "endsAt");
        auto skip_allowed_at = instant_member(*session, "skipAllowedAt");
        if (break_id && started_at && ends_at && skip_allowed_at) {
            // No break lasts longer than a day, nor is locked past its end, whatever was stored:
            // a session that says otherwise would cover the screen again at every start.
            const Instant longest_end = *started_at + model::max_break_duration_seconds * 1000;
            const Instant end = std::min(*ends_at, longest_end);
            const bool strict = model::read_bool(*session, "strict").value_or(false);
            // A strict break stays locked to its end, whatever lock was stored with it.
            state.active_break_session =
                BreakSession{*break_id, *started_at, end, strict ? end : std::min(*skip_allowed_at, end), strict};
        }
    }
    return state;
}

}  // namespace calmora::scheduler
