#pragma once
// The break window's arithmetic, kept free of GTK so every rule can be checked against a table.
// Everything is computed from the wall clock against the fixed times in the window's address,
// never by counting ticks, so a window opened again mid-break resumes where the break stands.
// Times are milliseconds since the Unix epoch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace calmora::ui::break_clock {

struct BreakParameters {
    std::optional<std::string> id;
    // None when the parameter is missing, empty or not a number.
    std::optional<double> start_time;
    std::optional<double> end_time;
    // "strict=1": nothing in the window ends the break before its end.
    bool strict = false;
    // "postpone=N": the window offers to postpone the break by N minutes (1 to 30; any other
    // value offers nothing).
    std::optional<int> postpone_minutes;
};

struct BreakInfo {
    std::string name;
    std::string description;
    std::string icon;
    bool operator==(const BreakInfo&) const = default;
};

// Whether a window's address inside the page names the break role, exactly as the page reads
// it ("/?window=break&..."); "Break" or "BREAK" do not.
bool is_break_window_address(std::string_view address);
// The window's address inside the page ("/?window=break&id=...&endTime=...&startTime=...").
BreakParameters read_break_parameters(std::string_view address);

// One parameter of the window's address, decoded as a browser's URLSearchParams decodes it;
// none when the address does not carry it.
std::optional<std::string> address_parameter(std::string_view address, std::string_view name);

// The first break of the list whose id is `id`, exactly; null when there is none.
const nlohmann::json* find_break(const nlohmann::json& breaks, const std::optional<std::string>& id);
// The found break's texts and icon, or those of a break that is not (or no longer) in the list.
BreakInfo break_info_of(const nlohmann::json* definition);

// A record's own lock wins whenever it has one, 0 included; only a record without it (or no
// record at all) falls back to the settings' default.
double skip_lock_seconds(const nlohmann::json* definition, double default_skip_lock_duration);
// The lock the window keeps: a strict break's runs to the break's end.
double window_lock_seconds(const BreakParameters& parameters, double lock_seconds);
// "Postpone 5 min".
std::string postpone_label(int minutes, const std::string& text = "Postpone {minutes} min");
double skip_allowed_at(double start_time, double lock_seconds);
double total_seconds(double start_time, double end_time);
// Seconds left, rounded up; 0 or less means the break is over.
double remaining_seconds(double end_time, double now);
// Seconds until skipping is allowed; 0 once it is.
double skip_wait(double allowed_at, double now);
// "mm:ss", the minutes at least two digits.
std::string format_countdown(double remaining);
// "Skip in 42s": the lock's text while it lasts.
std::string skip_text(double wait, const std::string& text = "Skip in {seconds}s");
// How far the break has come, 0 to 100.
double progress_percent(double remaining, double total);
// Steps of the fill's one-second glide: one for each device pixel it moves, at most 60.
int fill_steps_per_second(double bar_device_pixels, double total);

enum class Key { escape, enter, other };
// Escape or Enter end the break once the lock has run out; a missing start counts from 0.
bool key_closes_break(Key key, double now, std::optional<double> start_time, double lock_seconds);

// A value held until `next` (milliseconds on the same clock as the time asked about).
struct Step {
    double value;
    double next;
};

inline constexpr double pulse_cycle_milliseconds = 2000;

// The badge's pulse (opacity down to 0.5 and back, eased over each half of the cycle) in
// sixteen held steps of opacity, each taken when the eased curve passes half-way to it.
Step pulse_at(double elapsed);
// The pulse's clock: its steps off full opacity fall on a second of the countdown, so the
// countdown's change is drawn in a frame the pulse draws anyway, and every screen's window
// pulses in time with the others.
double pulse_elapsed(double end_time, double now);

struct FillClock {
    double end_time;
    double total;
    // Seconds left when the window was set up: that second the fill holds still.
    double opened_with;
    int steps_per_second;
    bool still;
};

// The fill's percentage at `now`. Each second, once the countdown has moved on, the fill glides
// to the new figure over the following second in equal steps; held still, it jumps there.
Step fill_at(const FillClock& clock, double now);
// The fill's length in whole logical pixels, as GTK's progress bar cuts it from the bar's.
int fill_width(int bar_width, double fraction);
// Whether a fill `width` long can be drawn from a picture of one `kept` long: never shorter, and
// the new columns copy the fill's inside from as far back as they reach, clear of its rounded
// start (the first `rounded_start` pixels).
bool fill_drawn_from(int kept, int width, int rounded_start);
// A fill step waits for a pulse frame close behind it, so a pixel's move costs no frame of its own.
double fill_frame_time(double fill_next, double pulse_next);

}  // namespace calmora::ui::break_clock
