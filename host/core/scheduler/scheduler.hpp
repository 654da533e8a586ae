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
#include "core/system/time_zones.hpp"
#include "core/sound/audio_service.hpp"
#include "core/scheduler/due_times.hpp"
#include "core/system/busy_watch.hpp"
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
    system::BusyWatch& calls;
    system::BusyWatch& fullscreen;
};

// What happened to a break beyond starting it, for whoever keeps a record of breaks.
enum class ScheduleEventKind {
    counted_while_away,  // time away counted as the break taken
    held,                // a due break waits for a call or full-screen work to end
    hold_ended,          // the held break may start (the hold ended, or lasted the longest allowed)
    snoozed,             // moved on from its notice
};

struct ScheduleEvent {
    ScheduleEventKind kind;
    std::string break_id;
    Instant at = 0;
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
    // The screen was locked (true) or unlocked (false). With `countAwayAsBreak`, no break starts
    // while it is locked, and a lock or a sleep at least as long as a break counts as that break.
    void screen_lock_changed(bool locked);
    // Moves the break `id` five minutes on (from its notice); a break on screen is left alone.
    void snooze(const std::string& id);

    // Told of each event as it happens.
    Signal<const ScheduleEvent&> events;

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
    // `keep_overdue`: a break already due keeps its due time rather than one interval from now,
    // so that a break waiting for an unlock or a hold still starts when the wait ends.
    void update_global_next_break(const nlohmann::json& breaks, bool keep_overdue = false);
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
    void note_escape(const std::string& label);
    void on_monitors_changed(const std::vector<windows::Monitor>& monitors);
    void shift_all_entries(Instant by);
    void post_notice(const model::BreakDefinition& definition);
    // Time away: a lock or a sleep begins or ends; idle time ends; the clock jumped.
    void begin_absence(Instant now);
    void end_absence(Instant now);
    void note_idle_change(Instant now);
    // Counts every break no longer than `away` as taken at `now`; true when any was.
    bool count_absence(Instant away, Instant now);
    void end_session_as_taken(const std::string& id);
    bool away_holds_breaks() const;
    bool hold_while_busy(const model::BreakDefinition& definition, Instant now);
    void release_hold(Instant now);
    void update_watching(bool wanted);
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
    system::BusyWatch& m_calls;
    system::BusyWatch& m_fullscreen;

    SchedulerStatus m_status;
    IdleDetector m_idle_detector;
    system::ZoneResolver m_zones;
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

    // Time away: whether the screen is locked, since when the person has been away (lock or
    // sleep), when the last absence ended (so that the clock's jump over the same sleep is not
    // counted again), and since when the person has been idle.
    bool m_screen_locked = false;
    std::optional<Instant> m_away_since;
    std::optional<Instant> m_returned_at;
    std::optional<Instant> m_idle_since;

    // The due break held by a call or full-screen work, and what is being watched.
    struct HeldBreak {
        std::string break_id;
        Hold hold;
    };
    std::optional<HeldBreak> m_held;
    bool m_watching_calls = false;
    bool m_watching_fullscreen = false;

    bool m_subscribed = false;
    SubscriptionId m_breaks_subscription = 0;
    SubscriptionId m_settings_subscription = 0;
    SubscriptionId m_window_subscription = 0;
    SubscriptionId m_monitors_subscription = 0;
    // Answers of the window service that arrive after the Scheduler is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace calmora::scheduler
