#pragma once
// The Scheduler: when each enabled break is due, and the one-second tick that starts the earliest
// one. It keeps the rules: what a break's end means for the schedule, manual pauses, the idle
// behaviour, the notice two minutes ahead and its snooze. Its collaborators do the rest: the
// break presentation shows a session, time away and holds for calls or full-screen work tell it
// when a break may not start. Everything runs on the core's main loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/history/outcome.hpp"
#include "core/model/break_store.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/scheduler/break_presentation.hpp"
#include "core/scheduler/busy_hold.hpp"
#include "core/scheduler/idle_detector.hpp"
#include "core/scheduler/schedule_events.hpp"
#include "core/scheduler/schedule_state.hpp"
#include "core/scheduler/scheduler_status.hpp"
#include "core/scheduler/stopwatch.hpp"
#include "core/scheduler/time_away.hpp"
#include "core/scheduler/typing_pause.hpp"
#include "core/scheduler/window_break_presentation.hpp"
#include "core/sound/audio_service.hpp"
#include "core/system/busy_watch.hpp"
#include "core/system/idle_time.hpp"
#include "core/system/notifier.hpp"
#include "core/system/time_zones.hpp"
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

class Scheduler {
public:
    // Without a `presentation`, breaks are shown as full-screen break windows.
    explicit Scheduler(SchedulerServices services, std::unique_ptr<BreakPresentation> presentation = nullptr);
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
    // Moves the break `id` five minutes on (from its notice); a break on screen is left alone, and
    // nothing moves while a strict break is on screen.
    void snooze(const std::string& id);

    // Whether the break on screen may be ended now (skipped, or closed by any way out): refused,
    // with the reason, before its skip lock has run out, for a strict break until its end, and
    // when no break is on screen. Every way of ending a break early, the break window's and the
    // ones from outside, asks this one rule.
    Status may_end_break_now() const;
    // The minutes the break on screen may be postponed by, or nothing: postponing is off, the
    // break is strict, or it has been postponed as often in a row as the settings allow.
    std::optional<std::int64_t> postpone_offer() const;
    // Ends the break on screen and brings it back after the offered minutes; its windows close
    // without the end sound. False, and nothing changes, when `postpone_offer` offers nothing.
    bool postpone_break();
    // Starts the break `id` now (none: the next break), as if it had come due: its countdown
    // starts afresh from now. Refused while a break is on screen or the screen is locked.
    Status start_break_now(const std::optional<std::string>& id);
    // Ends the break on screen as a skip (its end sound plays, the schedule goes on), when
    // `may_end_break_now` allows it.
    Status end_break_now();

    // Told of each event as it happens.
    Signal<const ScheduleEvent&> events;

    SchedulerStatus& status() { return m_status; }
    const SchedulerStatus& status() const { return m_status; }
    const ScheduleState& state() const { return m_state; }
    bool initialized() const { return m_initialized; }

    // What became of each break: how it ended, or how the idle behaviour held it back (once for
    // each time it came due).
    Signal<const history::BreakOutcome&> outcomes;

private:
    void save_state();
    // The state after a pause's shift of every due time: in the store at once, on disk soon.
    void save_shifted_state();
    // Gives a due time to every enabled break that lacks one or whose interval differs from its
    // entry in `previous` (the list before a change), then updates the next break.
    void recalculate(const nlohmann::json* previous);
    // `keep_overdue`: a break already due keeps its due time rather than one interval from now,
    // so that a break waiting for an unlock or a hold still starts when the wait ends.
    void update_global_next_break(bool keep_overdue = false);
    void tick();
    void step(Instant now);
    bool resume_stored_session(Instant now);
    bool hold_for_pause(Instant now);
    bool count_down(const model::BreakDefinition& definition, Instant due, Instant now);
    bool reschedule_outside_hours(const model::BreakDefinition& definition, Instant now);
    bool hold_for_idleness(const model::BreakDefinition& definition, Instant due, Instant now);
    bool hold_while_busy(const model::BreakDefinition& definition, Instant now);
    bool hold_for_typing(const model::BreakDefinition& definition, Instant now);
    BreakControls controls_for(const BreakSession& session) const;
    bool held_back_for_idleness() const;
    void check_stored_session(Instant now);
    void trigger(const model::BreakDefinition& definition, const nlohmann::json& record, Instant now);
    void present(const nlohmann::json& record, const BreakSession& session);
    void on_presentation_finished(const nlohmann::json& record, const PresentationReport& report);
    void settle_ties(const BreakSession& shown, Instant now);
    // Every due time moves on by `by` (the time the schedule stood still).
    void shift_all_entries(Instant by);
    void post_notice(const model::BreakDefinition& definition);
    // Counts every break no longer than `away` as taken at `now`.
    void count_absence(Instant away, Instant now);
    void end_session_as_taken(const std::string& id);
    // Aims the one-shot due timer at `due`, so a break starts at its due instant rather than at
    // the first tick after it.
    void aim_at_due_time(Instant due);
    void on_due_time();
    void report(const model::BreakDefinition& definition, history::Outcome outcome, Instant at);
    const model::BreakDefinition* find_typed(const std::string& id, std::size_t* index = nullptr) const;

    Clock& m_clock;
    model::KeyValueStore& m_store;
    model::SettingsStore& m_settings;
    model::BreakStore& m_breaks;
    windows::WindowService& m_windows;
    sound::AudioService& m_audio;
    system::Notifier& m_notifier;

    SchedulerStatus m_status;
    IdleDetector m_idle_detector;
    system::ZoneResolver m_zones;
    std::unique_ptr<BreakPresentation> m_presentation;
    TimeAway m_away;
    BusyHold m_busy;
    TypingPause m_typing;
    // Whether this tick's break waited for a pause in typing: a tick that does not ends the wait.
    bool m_waited_for_typing = false;
    // How often in a row each break has been postponed since it was last shown to its end.
    std::map<std::string, std::int64_t> m_postponed_in_a_row;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_due_timer;
    Instant m_due_timer_target = 0;
    ScheduleState m_state;
    // `nextBreak` as read from its record.
    std::optional<model::BreakDefinition> m_next;
    // A pause's shift is in the store but maybe not yet in the file.
    bool m_shift_unsaved = false;
    bool m_initialized = false;
    // How long the schedule has stood still (paused, or held by the idle behaviour), and whether
    // this tick held it: a tick that does not ends the measure.
    Stopwatch m_standstill;
    bool m_stood_still = false;
    // Breaks that the idle behaviour holds back and whose hold has been reported; a break leaves
    // the set when it starts.
    std::set<std::string> m_reported_idle_holds;
    // Breaks given a turn right after the shown break (see `settle_tie`), and whether the break
    // on screen is such a follow-on.
    std::set<std::string> m_follow_ons;
    bool m_showing_follow_on = false;

    bool m_subscribed = false;
    SubscriptionId m_breaks_subscription = 0;
    SubscriptionId m_settings_subscription = 0;
    // Notice actions that arrive after the Scheduler is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace calmora::scheduler
