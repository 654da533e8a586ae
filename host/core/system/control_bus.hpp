#pragma once
// Calmora reachable from outside the program: the desktop's launcher (activation and the entry's
// actions), scripts and status bars. The core serves the calls through a `ControlHandler`, which
// applies the same rules as a click, and publishes what a bar shows as a `ControlState`. How the
// calls arrive is the system's business: on Linux, the session bus under the application id.

#include <cstdint>
#include <optional>
#include <string>

namespace calmora::system {

// Bounds of a pause asked for from outside: a second up to a week.
inline constexpr std::int64_t min_control_pause_seconds = 1;
inline constexpr std::int64_t max_control_pause_seconds = 7 * 24 * 3600;
// What the launcher's "Pause for 1 Hour" asks for.
inline constexpr std::int64_t launcher_pause_seconds = 3600;
// The longest break id a call may name (ids are UUIDs; anything far longer is no id of ours).
inline constexpr std::size_t max_control_break_id_bytes = 256;

// What a bar or a script may read. Instants are whole seconds since the Unix epoch, 0 for none.
struct ControlState {
    std::string next_break_id;
    std::string next_break_name;
    // 0 also while the countdown does not run (paused, or the break due and held back, or on
    // screen): there is no due time to count to then.
    std::int64_t next_break_due = 0;
    std::string active_break_id;
    std::string active_break_name;
    std::int64_t active_break_ends = 0;
    // From when the break on screen may be ended from outside (its skip lock).
    std::int64_t active_break_end_allowed_at = 0;
    bool paused = false;
    std::int64_t pause_ends = 0;  // 0: not paused, or paused until resumed
    bool idle = false;

    bool operator==(const ControlState&) const = default;
};

// Why a call was not carried out; each kind reaches the caller as an error of its own.
struct ControlRefusal {
    enum class Kind {
        invalid_arguments,  // the call itself is wrong
        not_now,            // the rules refuse it at this moment (the skip lock, a break on screen)
        no_such_break,
        not_supported,
    };
    Kind kind;
    std::string message;
};
// Nothing: the call was carried out.
using ControlOutcome = std::optional<ControlRefusal>;

class ControlHandler {
public:
    virtual ~ControlHandler() = default;
    // What a second start does: show and focus the main window.
    virtual void activate() = 0;
    // `seconds` inside the bounds above, or nothing: until resumed.
    virtual ControlOutcome pause(std::optional<std::int64_t> seconds) = 0;
    virtual ControlOutcome resume() = 0;
    // `id` nothing: the next break.
    virtual ControlOutcome start_break(const std::optional<std::string>& id) = 0;
    virtual ControlOutcome end_break() = 0;
};

class ControlBus {
public:
    virtual ~ControlBus() = default;
    // Starts taking calls for `handler`, which outlives this object.
    virtual void serve(ControlHandler& handler) = 0;
    // The state as it is now; only what differs from the last state is told to listeners.
    virtual void publish(const ControlState& state) = 0;
};

// Where nothing from outside can reach Calmora.
class NoControlBus final : public ControlBus {
public:
    void serve(ControlHandler&) override {}
    void publish(const ControlState&) override {}
};

}  // namespace calmora::system
