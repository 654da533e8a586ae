// The records as stored (settings, breaks, schedule state), after any edit by hand: any JSON text.
// The readers take every value without throwing, a whole number read is the number that was
// stored (never cut or wrapped), days are weekdays, and the schedule state written back reads
// back the same and can always be saved.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/model/store_layout.hpp"
#include "core/model/store_service.hpp"
#include "core/scheduler/schedule_state.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using nlohmann::json;
namespace model = calmora::model;

// Whether `read` is exactly the JSON number `stored`.
bool same_number(std::int64_t read, const json& stored) {
    if (stored.is_number_unsigned())
        return read >= 0 && static_cast<std::uint64_t>(read) == stored.get<std::uint64_t>();
    if (stored.is_number_integer()) return read == stored.get<std::int64_t>();
    if (stored.is_number_float()) return static_cast<double>(read) == stored.get<double>();
    return false;
}

void check_whole_numbers(const json& record, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto read = model::read_integer(record, key);
        if (read) FUZZ_CHECK(record.is_object() && record.contains(key) && same_number(*read, record.at(key)));
    }
}

void check_days(const std::vector<int>& days) {
    for (int day : days) FUZZ_CHECK(day >= 0 && day <= 6);
}

void check_settings(const json& record) {
    const model::GlobalSettings settings = model::read_settings(record, "Europe/Berlin");
    check_whole_numbers(record, {"soundVolume", "defaultSkipLockDuration", "idleThresholdMinutes"});
    check_days(settings.working_hours.active_days);
    FUZZ_CHECK(settings.default_skip_lock_duration <= model::max_break_duration_seconds);
    FUZZ_CHECK(settings.longest_hold_minutes >= model::min_longest_hold_minutes &&
               settings.longest_hold_minutes <= model::max_longest_hold_minutes);
    if (!record.is_object() || !record.contains("workingHours"))
        FUZZ_CHECK(settings.working_hours.timezone == "Europe/Berlin");
}

void check_break(const json& record) {
    const model::BreakDefinition definition = model::read_break(record);
    check_whole_numbers(record, {"intervalMinutes", "durationSeconds", "skipAfterSeconds"});
    check_days(definition.active_days);
    // A break covers the screen for a day at most, and is locked no longer than it lasts.
    if (definition.duration_seconds) FUZZ_CHECK(*definition.duration_seconds <= model::max_break_duration_seconds);
    if (definition.skip_after_seconds)
        FUZZ_CHECK(*definition.skip_after_seconds <=
                   std::max<std::int64_t>(0, definition.duration_seconds.value_or(0)));
    if (definition.schedulable()) FUZZ_CHECK(!definition.id.empty() && *definition.interval_minutes > 0);
}

void check_schedule_state(const json& record) {
    using calmora::scheduler::ScheduleState;
    const ScheduleState state = ScheduleState::from_json(record);
    const json written = state.to_json();
    FUZZ_CHECK(ScheduleState::from_json(written).to_json() == written);
    FUZZ_CHECK(model::serialize_store(json{{calmora::scheduler::schedule_state_key, written}}).ok());
    if (const auto& session = state.active_break_session) {
        FUZZ_CHECK(session->ends_at - session->started_at <= model::max_break_duration_seconds * 1000);
        FUZZ_CHECK(session->skip_allowed_at <= session->ends_at);
    }
    if (record.is_object()) {
        auto times = record.find("nextTriggerTimes");
        for (const auto& [id, at] : state.next_trigger_times) {
            FUZZ_CHECK(times != record.end() && times->contains(id));
            // Instants stay far from the type's limits, so arithmetic on them cannot overflow.
            FUZZ_CHECK(at > -9'000'000'000'000'000 && at < 9'000'000'000'000'000);
            const json& stored = times->at(id);
            // Fractions of a millisecond round; anything else is the number stored.
            if (stored.is_number_float())
                FUZZ_CHECK(std::fabs(static_cast<double>(at) - stored.get<double>()) <= 0.5);
            else
                FUZZ_CHECK(same_number(at, stored));
        }
    }
}

void check_all(const json& value) {
    check_settings(value);
    check_break(value);
    for (const auto& definition : model::read_breaks(value)) check_days(definition.active_days);
    check_schedule_state(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return 0;
    // The input may be one record or a whole store file: every member and element is tried as
    // each kind of record too.
    check_all(root);
    if (root.is_object() || root.is_array())
        for (const auto& member : root) {
            check_all(member);
            if (member.is_array())
                for (const auto& element : member) check_break(element);
        }
    return 0;
}
