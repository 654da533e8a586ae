#pragma once
// Typed readings of the two user-edited records. The stores keep the JSON exactly as it was
// stored or given (they do not validate); every consumer reads it through these functions, which
// follow one rule:
//
//   A field that is missing or has the wrong JSON type reads as absent. An absent settings field
//   reads as its default. A break reads its absent fields as empty (text ""), off (false), none
//   (optional numbers) or no days; a break without a text `id`, or without a positive whole
//   `intervalMinutes`, is never scheduled.
//
// Whole numbers are accepted from integer JSON numbers and from floating ones that hold a whole
// value (3.0); any other number of a whole-number field reads as absent.
//
// A break covers the screen for a day at most: a longer `durationSeconds` reads as a day, and a
// skip lock (the break's or the default) reads as no longer than that, and as no longer than the
// break's duration. The longest hold of a due break reads within 1 to 240 minutes, the postpone
// length within 1 to 30 minutes and the postpones in a row within 1 to 10.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace calmora::model {

inline constexpr std::int64_t max_break_duration_seconds = 24 * 60 * 60;
inline constexpr std::int64_t min_longest_hold_minutes = 1;
inline constexpr std::int64_t max_longest_hold_minutes = 240;
// Postponing from the break window: for 1 to 30 minutes, up to 10 times in a row.
inline constexpr std::int64_t min_postpone_minutes = 1;
inline constexpr std::int64_t max_postpone_minutes = 30;
inline constexpr std::int64_t min_postpones_in_a_row = 1;
inline constexpr std::int64_t max_postpones_in_a_row = 10;

struct WorkingHours {
    std::vector<int> active_days;
    std::string start_time;
    std::string end_time;
    std::string timezone;  // empty: the system's zone
};

// What a break that falls due while the person is away does. A stored text other than
// "postpone" or "pause" reads as `start_anyway` (stored as "continue").
enum class IdleBehavior { postpone, pause, start_anyway };

// Where break windows open. A stored text other than "all" or "selected" reads as `primary`.
enum class DisplayTarget { primary, all, selected };

struct GlobalSettings {
    bool launch_at_startup = false;
    bool start_minimized = false;
    bool show_system_tray_icon = true;
    bool sound_enabled = true;
    std::int64_t sound_volume = 50;
    std::string sound_type = "chime";
    std::int64_t default_skip_lock_duration = 60;
    bool fullscreen_break_mode = true;
    bool reduced_motion = false;
    WorkingHours working_hours;
    bool idle_enabled = true;
    std::int64_t idle_threshold_minutes = 5;
    IdleBehavior idle_behavior = IdleBehavior::postpone;
    DisplayTarget display_target = DisplayTarget::primary;
    std::optional<std::string> selected_monitor_name;
    // Breaks that follow the person: time away counts as a break taken, calls and full-screen
    // work hold a due break for at most `longest_hold_minutes`.
    bool count_away_as_break = true;
    bool count_idle_as_break = false;
    bool hold_during_calls = true;
    bool hold_during_fullscreen = true;
    std::int64_t longest_hold_minutes = 30;
    // A due break opens only once input has rested a moment (or after a short wait at most).
    bool wait_for_typing_pause = false;
    // The break itself: the break window may postpone the break `postpone_minutes` on, at most
    // `postpones_in_a_row` times before the break has been shown to its end; a strict break
    // cannot be ended early at all.
    bool allow_postponing = false;
    std::int64_t postpone_minutes = 5;
    std::int64_t postpones_in_a_row = 2;
    bool strict_breaks = false;
    // The break window shows an idea for the break under its description.
    bool show_break_ideas = false;
    // Break windows show the dark set while the main window's theme is dark.
    bool break_windows_follow_theme = false;
    // Break windows fade in over their first second (never with reduced motion).
    bool fade_in_break_windows = false;
};

struct BreakDefinition {
    std::string id;
    std::string name;
    std::string description;
    std::string icon;
    bool enabled = false;
    std::optional<std::int64_t> interval_minutes;
    std::optional<std::int64_t> duration_seconds;
    std::optional<std::int64_t> skip_after_seconds;
    bool sound_enabled = false;
    std::vector<int> active_days;
    std::string start_time;
    std::string end_time;

    // Whether the scheduler may give this break a due time at all.
    bool schedulable() const { return !id.empty() && interval_minutes && *interval_minutes > 0; }
};

// `record` is the stored settings object (or anything else: a non-object reads as all defaults).
// `system_timezone` is used when the record has no `workingHours` at all; a stored
// `workingHours` without a text `timezone` reads as "" (the system's zone).
GlobalSettings read_settings(const nlohmann::json& record, const std::string& system_timezone);

BreakDefinition read_break(const nlohmann::json& record);

// Every element of `list` read with `read_break`; a non-list reads as no breaks. Elements that are
// not objects read as breaks without an id.
std::vector<BreakDefinition> read_breaks(const nlohmann::json& list);

// The field readers behind the rule above, for other records (the schedule state, arguments).
std::optional<bool> read_bool(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> read_integer(const nlohmann::json& object, const char* key);
std::optional<double> read_number(const nlohmann::json& object, const char* key);
std::optional<std::string> read_text(const nlohmann::json& object, const char* key);
std::optional<std::vector<int>> read_days(const nlohmann::json& object, const char* key);

}  // namespace calmora::model
