#pragma once
// The Scheduler: when each enabled break is due, the one-second tick that starts the earliest
// one, break sessions with their windows on the target displays, manual pauses, the notice two
// minutes ahead, and the idle handling. Everything runs on the core's main loop.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/history/outcome.hpp"
#include "core/model/break_store.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/scheduler/idle_detector.hpp"
#include "core/scheduler/schedule_state.hpp"
#include "core/scheduler/scheduler_status.hpp"
#include "core/scheduler/time_zones.hpp"
#include "core/sound/audio_service.hpp"
#include "core/system/idle_time.hpp"
#include "core/system/notifier.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::scheduler {

// What the Scheduler works with; every member must outlive it.
struct SchedulerServices {
    Clock& clock;
    TimerFactory& timers;
    model::KeyValueStore& store;
    model::SettingsStore& settings;
    model::BreakStore& breaks;
    windows::WindowService& windows;
    sound::AudioService& audio;
    system::Notifier& notifier;
    system::IdleTimeSource& idle_time;
};

inline constexpr const char* break_window_label_prefix = "break_window_";

class Scheduler {
public:
    explicit Scheduler(SchedulerServices services);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Reads the stored state (resuming or ending a stored session), follows the break list and
    // the working hours, computes the next break, starts idle detection and the tick.
    void init();
    // Stops the tick and the idle check.
    void stop();
    // Before quitting: forgets the break being shown (the due times stay), writes the state,
    // stops, then calls `done`.
    void shutdown(std::function<void()> done);

    // `seconds` absent or 0: paused until resumed. Pausing while paused replaces the expiry.
    void pause_scheduler(std::optional<double> seconds);
    void resume_scheduler();

    // The system is about to sleep (true) or has woken (false). A break that comes due in the
    // meantime or right after is checked against its hours before it starts, as after a jump of
    // the clock.
    void system_sleep_changed(bool sleeping);

    SchedulerStatus& status() { return m_status; }
    const SchedulerStatus& status() const { return m_status; }
    const ScheduleState& state() const { return m_state; }
    bool initialized() const { return m_initialized; }
    bool window_spawn_lock() const { return m_window_spawn_lock; }
    IdleDetector& idle_detector() { return m_idle_detector; }

    // What became of each break: how it ended, or how the idle behaviour held it back (once for
    // each time it came due).
    Signal<const history::BreakOutcome&> outcomes;

private:
    // A monitor to cover, or none: the window service's default placement.
    using Target = std::optional<windows::Monitor>;

    struct WindowSet {
        nlohmann::json definition;
        Instant started_at = 0;
        Instant ends_at = 0;
        std::vector<Target> targets;
        std::vector<std::string> labels;
        bool handled = false;  // the first destroyed window of the set decides; the rest change nothing
    };

    // The steps of the schedule, run by init, the tick and the observers.
    void save_state();
    // The state after a pause's shift of every due time: in the store at once, on disk soon.
    void save_shifted_state();
    // Gives a due time to every enabled break that lacks one or whose interval differs from its
    // entry in `previous` (the list before a change), then updates the next break.
    void recalculate(const nlohmann::json& breaks, const nlohmann::json* previous);
    bool is_within_working_hours(Instant instant, const model::BreakDefinition& definition);
    void update_global_next_break(const nlohmann::json& breaks);
    void tick();
    bool resume_stored_session(Instant now);
    bool hold_for_pause(Instant now);
    bool settle_due_times();
    bool count_down(const model::BreakDefinition& definition, Instant due, Instant now);
    bool reschedule_outside_hours(const model::BreakDefinition& definition, Instant now);
    bool hold_for_idleness(const model::BreakDefinition& definition, Instant now);
    void spawn_break_window(const nlohmann::json& definition, Instant started_at, Instant ends_at);
    void check_stored_session(Instant now);
    void note_tick_gap(Instant now);
    bool held_back_for_idleness() const;
    void trigger(const nlohmann::json& definition, Instant now);
    std::vector<Target> choose_targets(const std::optional<std::vector<windows::Monitor>>& monitors) const;
    void open_window_set(const nlohmann::json& definition, Instant started_at, Instant ends_at,
                         std::vector<Target> targets);
    void on_window_event(const windows::WindowEvent& event);
    void on_monitors_changed(const std::vector<windows::Monitor>& monitors);
    void shift_all_entries(Instant by);
    void post_notice(const model::BreakDefinition& definition);
    void subscribe_once();
    // Aims the one-shot due timer at `due`, so a break starts at its due instant rather than at
    // the first tick after it.
    void aim_at_due_time(Instant due);
    void on_due_time();
    void report(const model::BreakDefinition& definition, history::Outcome outcome, Instant at);

    Clock& m_clock;
    model::KeyValueStore& m_store;
    model::SettingsStore& m_settings;
    model::BreakStore& m_breaks;
    windows::WindowService& m_windows;
    sound::AudioService& m_audio;
    system::Notifier& m_notifier;

    SchedulerStatus m_status;
    IdleDetector m_idle_detector;
    ZoneResolver m_zones;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_due_timer;
    Instant m_due_timer_target = 0;
    ScheduleState m_state;
    // A pause's shift is in the store but maybe not yet in the file.
    bool m_shift_unsaved = false;
    bool m_initialized = false;
    bool m_window_spawn_lock = false;
    std::shared_ptr<WindowSet> m_window_set;
    // A window of the current session has been on screen; a break nobody saw ends silently.
    bool m_session_shown = false;
    // Breaks that the idle behaviour holds back and whose hold has been reported; a break leaves
    // the set when it starts.
    std::set<std::string> m_reported_idle_holds;

    // Sleep and clock jumps: the wall clock of the last tick, whether the system sleeps, and
    // whether due times may be stale (a break then found due outside its hours is not started).
    std::optional<Instant> m_last_tick_at;
    bool m_system_sleeping = false;
    bool m_due_times_unsettled = false;

    bool m_subscribed = false;
    SubscriptionId m_breaks_subscription = 0;
    SubscriptionId m_settings_subscription = 0;
    SubscriptionId m_window_subscription = 0;
    SubscriptionId m_monitors_subscription = 0;
    // Answers of the window service that arrive after the Scheduler is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace calmora::scheduler
