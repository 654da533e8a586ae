#include "core/scheduler/scheduler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/log.hpp"
#include "core/base/percent_encoding.hpp"
#include "core/scheduler/due_times.hpp"

namespace calmora::scheduler {

using nlohmann::json;

namespace {

// Starting the window server takes about half a second; starting it this long before a break
// lets the break windows appear at once.
constexpr double window_warm_up_seconds = 3.0;

constexpr std::chrono::milliseconds tick_period{1000};
// Ticks come a second apart on the monotonic clock; a wall clock that moved much more (or went
// back) between two of them slept or was set.
constexpr Instant tick_gap_limit = 5000;
constexpr Instant pause_shift = 1000;
constexpr std::chrono::seconds shifted_state_save_limit{30};
constexpr Instant idle_postpone = 60000;
constexpr int notice_seconds = 120;
// Watching for calls and full-screen work starts this long before a break is due (the notice's
// two minutes and a margin), so that a hold is known when the break comes due.
constexpr double busy_watch_ahead_seconds = 180.0;

const char* busy_reason(bool call) { return call ? "call" : "fullscreen"; }

std::optional<Instant> checked_add(Instant a, Instant b) {
    Instant result = 0;
    if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
    return result;
}

// Seconds to milliseconds for durations and skip locks, kept inside the range of instants.
Instant seconds_to_milliseconds(std::int64_t seconds) {
    constexpr std::int64_t limit = std::numeric_limits<Instant>::max() / 4000;
    return std::clamp<std::int64_t>(seconds, -limit, limit) * 1000;
}

const json* find_break(const json& breaks, const std::string& id) {
    if (!breaks.is_array()) return nullptr;
    for (const auto& element : breaks)
        if (model::read_text(element, "id") == id) return &element;
    return nullptr;
}

// The list itself when it is one, else an empty list: never a copy, so pointers into it hold.
const json& as_list(const json& breaks) {
    static const json empty = json::array();
    return breaks.is_array() ? breaks : empty;
}

const json& member_or_null(const json& object, const char* key) {
    static const json null_value;
    if (!object.is_object()) return null_value;
    auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

// Full-screen windows follow their monitor's size themselves; only which monitors and where they
// start matter for covering them.
bool same_placement(const std::vector<std::optional<windows::Monitor>>& a,
                    const std::vector<std::optional<windows::Monitor>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& left, const auto& right) {
        if (!left || !right) return !left && !right;
        return left->name == right->name && left->x == right->x && left->y == right->y;
    });
}

}  // namespace

Scheduler::Scheduler(SchedulerServices services)
    : m_clock(services.clock),
      m_store(services.store),
      m_settings(services.settings),
      m_breaks(services.breaks),
      m_windows(services.windows),
      m_audio(services.audio),
      m_notifier(services.notifier),
      m_calls(services.calls),
      m_fullscreen(services.fullscreen),
      m_idle_detector(services.clock, services.timers, services.settings, services.idle_time, services.windows,
                      m_status),
      m_timer(services.timers.make_timer()),
      m_due_timer(services.timers.make_timer()) {}

Scheduler::~Scheduler() {
    m_timer->stop();
    m_due_timer->stop();
    if (m_subscribed) {
        m_breaks.changed.unsubscribe(m_breaks_subscription);
        m_settings.changed.unsubscribe(m_settings_subscription);
        m_windows.window_events.unsubscribe(m_window_subscription);
        m_windows.monitors_changed.unsubscribe(m_monitors_subscription);
    }
}

void Scheduler::subscribe_once() {
    if (m_subscribed) return;
    m_subscribed = true;
    m_breaks_subscription =
        m_breaks.changed.subscribe([this](const json& now, const json& before) { recalculate(now, &before); });
    m_settings_subscription =
        m_settings.changed.subscribe([this](const json& now, const json& before, model::ChangedBy) {
            if (member_or_null(now, "workingHours") != member_or_null(before, "workingHours"))
                recalculate(m_breaks.breaks(), nullptr);
        });
    m_window_subscription =
        m_windows.window_events.subscribe([this](const windows::WindowEvent& event) { on_window_event(event); });
    m_monitors_subscription = m_windows.monitors_changed.subscribe(
        [this](const std::vector<windows::Monitor>& monitors) { on_monitors_changed(monitors); });
}

void Scheduler::init() {
    if (m_initialized) return;
    m_state = ScheduleState::from_json(m_store.read_value(schedule_state_key));
    check_stored_session(m_clock.now());
    subscribe_once();
    recalculate(m_breaks.breaks(), nullptr);
    m_idle_detector.init();
    m_timer->start_repeating(tick_period, [this] { tick(); });
    m_initialized = true;
}

void Scheduler::stop() {
    m_timer->stop();
    m_due_timer->stop();
    m_idle_detector.stop();
    update_watching(false);
    m_initialized = false;
}

void Scheduler::shutdown(std::function<void()> done) {
    log::info("[Scheduler] Intentional shutdown requested. Clearing active break state.");
    m_state.active_break_session.reset();
    // The store writes through synchronously, so the state is on disk when this returns.
    save_state();
    stop();
    if (done) done();
}

void Scheduler::pause_scheduler(std::optional<double> seconds) {
    if (!seconds || *seconds == 0 || !std::isfinite(*seconds)) {
        m_status.pause(std::nullopt);
        return;
    }
    // Far-off expiries are kept inside the range of instants rather than overflowing.
    constexpr double limit = 9.0e15;
    const double expiration = std::clamp(static_cast<double>(m_clock.now()) + *seconds * 1000.0, -limit, limit);
    m_status.pause(static_cast<Instant>(std::llround(expiration)));
}

void Scheduler::resume_scheduler() { m_status.resume(); }

void Scheduler::system_sleep_changed(bool sleeping) {
    log::debug(sleeping ? "[Scheduler] The system is going to sleep." : "[Scheduler] The system has woken up.");
    m_system_sleeping = sleeping;
    m_due_times_unsettled = true;
    const Instant now = m_clock.now();
    if (sleeping)
        begin_absence(now);
    else
        end_absence(now);
}

void Scheduler::screen_lock_changed(bool locked) {
    log::debug(locked ? "[Scheduler] The screen is locked." : "[Scheduler] The screen is unlocked.");
    m_screen_locked = locked;
    const Instant now = m_clock.now();
    if (locked)
        begin_absence(now);
    else
        end_absence(now);
}

void Scheduler::begin_absence(Instant now) {
    if (!m_away_since) m_away_since = now;
}

// The person is back once neither a lock nor a sleep lasts.
void Scheduler::end_absence(Instant now) {
    if (m_screen_locked || m_system_sleeping || !m_away_since) return;
    const Instant away = now - *m_away_since;
    m_away_since.reset();
    m_returned_at = now;
    if (m_settings.typed().count_away_as_break) count_absence(away, now);
}

// Idle time without a lock counts only where the person asked for it.
void Scheduler::note_idle_change(Instant now) {
    const bool idle = m_status.is_idle();
    if (idle && !m_idle_since) {
        const std::int64_t threshold = std::max<std::int64_t>(0, m_settings.typed().idle_threshold_minutes);
        // The person was last active when the idle time began, a threshold before it was seen.
        m_idle_since = now - std::min<Instant>(threshold, 24 * 60) * 60000;
    } else if (!idle && m_idle_since) {
        const Instant away = now - *m_idle_since;
        m_idle_since.reset();
        if (!m_away_since && m_settings.typed().count_idle_as_break) count_absence(away, now);
    }
}

bool Scheduler::count_absence(Instant away, Instant now) {
    const model::GlobalSettings settings = m_settings.typed();
    const system::TimeZone zone = m_zones.resolve(settings.working_hours.timezone);
    SchedulerStatus::Batch batch(m_status);
    bool any = false;
    for (const auto& element : as_list(m_breaks.breaks())) {
        const model::BreakDefinition definition = model::read_break(element);
        if (!absence_counts_as_break(definition, away)) continue;
        const auto due = due_time_after_absence(definition, now, settings.working_hours, zone);
        if (!due) continue;
        m_state.next_trigger_times[definition.id] = *due;
        if (m_held && m_held->break_id == definition.id) release_hold(now);
        end_session_as_taken(definition.id);
        log::info("[Scheduler] " + definition.name + " was counted as taken while you were away.");
        events.emit({ScheduleEventKind::counted_while_away, definition.id, now});
        report(definition, history::Outcome::counted_while_away, now);
        any = true;
    }
    if (!any) return false;
    save_state();
    update_global_next_break(m_breaks.breaks(), true);
    m_status.set_counted_while_away(true);
    return true;
}

// A break on screen when the person left, and counted as taken: its windows close without a sound.
void Scheduler::end_session_as_taken(const std::string& id) {
    if (!m_state.active_break_session || m_state.active_break_session->break_id != id) return;
    m_state.active_break_session.reset();
    if (const std::shared_ptr<WindowSet> set = m_window_set; set && !set->handled) {
        set->handled = true;
        for (const auto& label : set->labels) m_windows.close(label);
    }
    m_status.set_active_break(nullptr);
}

void Scheduler::note_tick_gap(Instant now) {
    if (m_last_tick_at && (now - *m_last_tick_at > tick_gap_limit || now < *m_last_tick_at)) {
        log::debug("[Scheduler] The clock moved " + std::to_string(now - *m_last_tick_at) +
                   " ms between two ticks: the system slept or the clock was set.");
        m_due_times_unsettled = true;
        // A sleep nobody announced: the jump is the time away, unless an absence that was
        // announced already covers it.
        const bool announced = m_away_since || (m_returned_at && *m_returned_at > *m_last_tick_at);
        if (now > *m_last_tick_at && !announced && m_settings.typed().count_away_as_break)
            count_absence(now - *m_last_tick_at, now);
    }
    m_last_tick_at = now;
}

bool Scheduler::away_holds_breaks() const {
    return (m_screen_locked || m_system_sleeping) && m_settings.typed().count_away_as_break;
}

bool Scheduler::held_back_for_idleness() const {
    return m_status.is_idle() && m_settings.typed().idle_behavior != model::IdleBehavior::start_anyway;
}

void Scheduler::save_state() {
    m_shift_unsaved = false;
    m_store.write_value(schedule_state_key, m_state.to_json());
}

// A pause shifts every due time each second. The store holds each shift at once; the file is
// written at most every `shifted_state_save_limit`, so a long pause costs a write (and its
// flushes to disk) per half minute rather than per second. Every write still replaces the file
// whole, and an exit writes the state as it stands; only a kill can cost the countdowns up to
// that much of the pause. The first tick after the pause writes the file at once.
void Scheduler::save_shifted_state() {
    m_shift_unsaved = true;
    m_store.write_value_within(schedule_state_key, m_state.to_json(), shifted_state_save_limit);
}

void Scheduler::check_stored_session(Instant now) {
    if (!m_state.active_break_session) return;
    if (now >= m_state.active_break_session->ends_at) {
        log::info("[Scheduler] Active break naturally completed during downtime.");
        m_state.active_break_session.reset();
        save_state();
        return;
    }
    log::warning("[Scheduler] Interrupted active break detected on startup!");
}

void Scheduler::recalculate(const json& breaks, const json* previous) {
    const Instant now = m_clock.now();
    bool any_set = false;
    for (const auto& element : as_list(breaks)) {
        const model::BreakDefinition definition = model::read_break(element);
        const auto due = first_due_time(definition, now);
        if (!due) continue;

        bool interval_changed = false;
        if (previous) {
            if (const json* before = find_break(*previous, definition.id))
                interval_changed = model::read_integer(*before, "intervalMinutes") != definition.interval_minutes;
        }
        if (interval_changed || m_state.next_trigger_times.count(definition.id) == 0) {
            m_state.next_trigger_times[definition.id] = *due;
            any_set = true;
        }
    }
    if (any_set) save_state();
    update_global_next_break(breaks);
}

bool Scheduler::is_within_working_hours(Instant instant, const model::BreakDefinition& definition) {
    const model::GlobalSettings settings = m_settings.typed();
    return scheduler::is_within_working_hours(instant, definition, settings.working_hours,
                                              m_zones.resolve(settings.working_hours.timezone));
}

void Scheduler::update_global_next_break(const json& breaks, bool keep_overdue) {
    const Instant now = m_clock.now();
    const model::GlobalSettings settings = m_settings.typed();
    const system::TimeZone zone = m_zones.resolve(settings.working_hours.timezone);

    const json* best = nullptr;
    Instant best_time = 0;
    bool any_stored = false;
    for (const auto& element : as_list(breaks)) {
        const model::BreakDefinition definition = model::read_break(element);
        const auto entry = m_state.next_trigger_times.find(definition.id);
        const bool has_entry = entry != m_state.next_trigger_times.end();
        // A break without an entry (recalculate gives every enabled break one) counts as overdue.
        const bool overdue = keep_overdue && has_entry && entry->second <= now && is_scheduled(definition);
        const auto due = overdue ? std::optional<Instant>(entry->second)
                                 : next_due_time(definition,
                                                 has_entry ? std::optional<Instant>(entry->second) : std::nullopt, now,
                                                 settings.working_hours, zone);
        if (!due) continue;

        if (!has_entry || entry->second != *due) {
            m_state.next_trigger_times[definition.id] = *due;
            any_stored = true;
        }
        // Strictly earlier wins, so on equal times the break earlier in the list stays best.
        if (!best || *due < best_time) {
            best = &element;
            best_time = *due;
        }
    }
    if (any_stored) save_state();

    SchedulerStatus::Batch batch(m_status);
    if (best) {
        m_status.set_next_break(*best, best_time);
        m_status.set_remaining_seconds(std::max(0.0, static_cast<double>(best_time - now) / 1000.0));
    } else {
        m_status.set_next_break(nullptr, std::nullopt);
        m_status.set_remaining_seconds(std::nullopt);
    }
}

void Scheduler::shift_all_entries(Instant by) {
    for (auto& [id, at] : m_state.next_trigger_times) at = checked_add(at, by).value_or(at);
}

void Scheduler::tick() {
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    note_tick_gap(now);
    note_idle_change(now);
    if (!m_status.active_break().is_null() || m_window_spawn_lock) return;

    // No window opens over a locked screen, not even that of a break under way.
    if (m_state.active_break_session && away_holds_breaks()) return;
    if (resume_stored_session(now)) return;
    if (hold_for_pause(now)) return;

    // A pause has ended: its last shifts go to the file now. (While the idle behaviour holds a
    // due break, its own shifts keep to the half-minute writes.)
    if (m_shift_unsaved && !held_back_for_idleness()) save_state();
    const bool due_times_unsettled = settle_due_times();

    const json next_break = m_status.next_break();
    const auto next_break_at = m_status.next_break_at();
    if (next_break.is_null() || !next_break_at) {
        update_watching(false);
        update_global_next_break(m_breaks.breaks());
        return;
    }
    const model::BreakDefinition definition = model::read_break(next_break);
    if (count_down(definition, *next_break_at, now)) return;
    if (due_times_unsettled && reschedule_outside_hours(definition, now)) return;
    if (hold_for_idleness(definition, now)) return;
    // A break that comes due while the screen is locked waits for the unlock.
    if (away_holds_breaks()) {
        m_status.set_remaining_seconds(0.0);
        return;
    }
    if (hold_while_busy(definition, now)) {
        m_status.set_remaining_seconds(0.0);
        return;
    }

    m_status.set_remaining_seconds(0.0);
    trigger(next_break, now);
}

// A recorded session while no window is shown: it was bypassed, or it survived a restart. True
// when its windows are opened again.
bool Scheduler::resume_stored_session(Instant now) {
    if (!m_state.active_break_session) return false;
    const BreakSession session = *m_state.active_break_session;
    if (now < session.ends_at) {
        log::warning("[Scheduler] Found activeBreakSession without a window. Respawning instantly!");
        if (const json* definition = find_break(m_breaks.breaks(), session.break_id)) {
            m_window_spawn_lock = true;
            m_status.set_active_break(*definition);
            spawn_break_window(*definition, session.started_at, session.ends_at);
            return true;
        }
    }
    m_state.active_break_session.reset();
    save_state();
    return false;
}

// True while a pause lasts: every due time moves on with the clock. A pause that has expired
// ends here.
bool Scheduler::hold_for_pause(Instant now) {
    if (!m_status.is_paused()) return false;
    const auto expiration = m_status.pause_expiration();
    if (expiration && now >= *expiration) {
        resume_scheduler();
        return false;
    }
    shift_all_entries(pause_shift);
    save_shifted_state();
    update_global_next_break(m_breaks.breaks());
    return true;
}

// Due times are settled again once a tick has looked at them, unless the system sleeps. Returns
// whether they were unsettled before this tick.
bool Scheduler::settle_due_times() {
    const bool unsettled = m_due_times_unsettled;
    if (!m_system_sleeping) m_due_times_unsettled = false;
    return unsettled;
}

// The notice ahead, the window server's warm-up and the countdown; true while the break is not
// yet due.
bool Scheduler::count_down(const model::BreakDefinition& definition, Instant due, Instant now) {
    const double remaining = static_cast<double>(due - now) / 1000.0;
    if (std::ceil(remaining) == notice_seconds) post_notice(definition);
    update_watching(remaining <= busy_watch_ahead_seconds);
    // A held break that another break overtook (or that moved on) holds nothing any more.
    if (m_held && (m_held->break_id != definition.id || remaining > 0)) release_hold(now);
    if (remaining <= 0) return false;
    // A break that the idle behaviour will hold back needs no window server yet, and waits for
    // the ticks that apply that behaviour.
    if (remaining <= window_warm_up_seconds && !held_back_for_idleness()) {
        m_windows.prepare_for_windows();
        aim_at_due_time(due);
    }
    m_status.set_remaining_seconds(remaining);
    return true;
}

// Due times always lie inside the hours; a break found due outside them was overdue when the
// computer woke or the clock jumped. It does not start: its time is computed afresh.
bool Scheduler::reschedule_outside_hours(const model::BreakDefinition& definition, Instant now) {
    if (is_within_working_hours(now, definition)) return false;
    log::info("[Scheduler] " + definition.name +
              " came due outside its hours after a sleep or a clock change. Rescheduling it.");
    update_global_next_break(m_breaks.breaks());
    return true;
}

// While the person is away, the idle behaviour may hold the due break back: pausing moves every
// due time on, postponing moves this break's alone.
bool Scheduler::hold_for_idleness(const model::BreakDefinition& definition, Instant now) {
    if (!held_back_for_idleness()) return false;
    const bool pausing = m_settings.typed().idle_behavior == model::IdleBehavior::pause;
    if (m_reported_idle_holds.insert(definition.id).second)
        report(definition, pausing ? history::Outcome::paused_while_idle : history::Outcome::postponed, now);
    if (pausing) {
        shift_all_entries(pause_shift);
        save_shifted_state();
        update_global_next_break(m_breaks.breaks());
        log::info("[Scheduler] User is idle. Pausing Calmora until return.");
    } else {
        m_state.next_trigger_times[definition.id] = now + idle_postpone;
        save_state();
        update_global_next_break(m_breaks.breaks());
        log::info("[Scheduler] User is idle. Postponing break: " + definition.name);
    }
    return true;
}

void Scheduler::aim_at_due_time(Instant due) {
    if (m_due_timer->running() && m_due_timer_target == due) return;
    m_due_timer_target = due;
    const Instant delay = std::max<Instant>(0, due - m_clock.now());
    m_due_timer->start_once(std::chrono::milliseconds(delay), [this] { on_due_time(); });
}

// The tick's own checks run at the due instant. A pause or an idle hold is left to the ticks,
// since each of their steps is one tick's worth; a due time that moved meanwhile only updates
// the countdown (and aims the timer again).
void Scheduler::on_due_time() {
    if (!m_initialized || m_status.is_paused() || held_back_for_idleness()) return;
    tick();
}

void Scheduler::report(const model::BreakDefinition& definition, history::Outcome outcome, Instant at) {
    outcomes.emit(history::BreakOutcome{at, definition.id, definition.name, outcome});
}

void Scheduler::post_notice(const model::BreakDefinition& definition) {
    std::weak_ptr<bool> alive = m_alive;
    system::Notifier::Action snooze_action{"Snooze 5 min", [this, alive, id = definition.id] {
                                               if (!alive.expired()) snooze(id);
                                           }};
    m_notifier.notify_with_action("Calmora", definition.name + " in 2 minutes.", std::move(snooze_action),
                                  [](Status status) {
                                      if (!status) log::warning("[Scheduler] Notification failed " + status.error());
                                  });
}

void Scheduler::snooze(const std::string& id) {
    if (model::read_text(m_status.active_break(), "id") == id) return;
    const auto entry = m_state.next_trigger_times.find(id);
    if (entry == m_state.next_trigger_times.end()) return;
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    entry->second = snoozed_due_time(entry->second, now);
    if (m_held && m_held->break_id == id) release_hold(now);
    save_state();
    update_global_next_break(m_breaks.breaks(), true);
    const json* record = find_break(m_breaks.breaks(), id);
    log::info("[Scheduler] Snoozed " + (record ? model::read_break(*record).name : id) + " for 5 minutes.");
    events.emit({ScheduleEventKind::snoozed, id, now});
}

// While another program records from a microphone or the focused window is full screen, the
// due break waits, up to the longest hold; it starts a little after the hold ends.
bool Scheduler::hold_while_busy(const model::BreakDefinition& definition, Instant now) {
    const model::GlobalSettings settings = m_settings.typed();
    const bool call = settings.hold_during_calls && m_calls.busy();
    const bool fullscreen = settings.hold_during_fullscreen && m_fullscreen.busy();
    if (!m_held) {
        if (!call && !fullscreen) return false;
        m_held = HeldBreak{definition.id, Hold{now, std::nullopt}};
        m_status.set_held_for(busy_reason(call));
        log::info("[Scheduler] Holding " + definition.name + " until you are free.");
        m_notifier.notify("Calmora", definition.name + " is waiting until you are free.", [](Status status) {
            if (!status) log::warning("[Scheduler] Notification failed " + status.error());
        });
        events.emit({ScheduleEventKind::held, definition.id, now});
        report(definition, history::Outcome::held, now);
        return true;
    }
    if (call || fullscreen) {
        m_held->hold.ended.reset();
        m_status.set_held_for(busy_reason(call));
    } else if (!m_held->hold.ended) {
        m_held->hold.ended = now;
    }
    const Instant longest =
        std::clamp<std::int64_t>(settings.longest_hold_minutes, 0, 7 * 24 * 60) * Instant{60000};
    if (hold_lasts(m_held->hold, now, longest)) return true;
    release_hold(now);
    return false;
}

void Scheduler::release_hold(Instant now) {
    if (!m_held) return;
    const std::string id = m_held->break_id;
    m_held.reset();
    m_status.set_held_for(std::nullopt);
    events.emit({ScheduleEventKind::hold_ended, id, now});
}

void Scheduler::update_watching(bool wanted) {
    // Most ticks of the day neither want nor hold a watch: they need not read the settings.
    if (!wanted && !m_watching_calls && !m_watching_fullscreen) return;
    const model::GlobalSettings settings = m_settings.typed();
    const bool calls = wanted && settings.hold_during_calls;
    const bool fullscreen = wanted && settings.hold_during_fullscreen;
    if (calls != m_watching_calls) m_calls.set_watching(m_watching_calls = calls);
    if (fullscreen != m_watching_fullscreen) m_fullscreen.set_watching(m_watching_fullscreen = fullscreen);
}

void Scheduler::trigger(const json& record, Instant now) {
    const model::BreakDefinition definition = model::read_break(record);
    log::info("[Scheduler] Triggering break: " + definition.name);
    m_window_spawn_lock = true;
    m_status.set_active_break(record);
    release_hold(now);
    update_watching(false);
    m_status.set_counted_while_away(false);
    m_session_shown = false;
    m_reported_idle_holds.erase(definition.id);

    // A skip lock given by the break counts even when it is 0; only a break without one takes
    // the default from the settings.
    const std::int64_t skip_lock =
        definition.skip_after_seconds ? *definition.skip_after_seconds : m_settings.typed().default_skip_lock_duration;
    // A break without a usable duration ends as it starts rather than never.
    const std::int64_t duration = std::max<std::int64_t>(0, definition.duration_seconds.value_or(0));
    const BreakSession session{definition.id, now, now + seconds_to_milliseconds(duration),
                               now + seconds_to_milliseconds(skip_lock)};
    m_state.active_break_session = session;

    m_audio.play_sound();

    // Counted from the start of this break, not from its end.
    if (const auto interval = interval_milliseconds(definition))
        if (const auto next = checked_add(now, *interval)) m_state.next_trigger_times[definition.id] = *next;
    save_state();

    spawn_break_window(record, session.started_at, session.ends_at);
}

std::vector<Scheduler::Target> Scheduler::choose_targets(
    const std::optional<std::vector<windows::Monitor>>& monitors) const {
    const model::GlobalSettings settings = m_settings.typed();
    if (monitors && !monitors->empty()) {
        if (settings.display_target == model::DisplayTarget::all) return {monitors->begin(), monitors->end()};
        if (settings.display_target == model::DisplayTarget::selected) {
            for (const auto& monitor : *monitors)
                if (settings.selected_monitor_name && monitor.name == *settings.selected_monitor_name) return {monitor};
        }
    }
    return {std::nullopt};
}

void Scheduler::spawn_break_window(const json& definition, Instant started_at, Instant ends_at) {
    std::weak_ptr<bool> alive = m_alive;
    m_windows.list_monitors([this, alive, definition, started_at,
                             ends_at](std::optional<std::vector<windows::Monitor>> monitors) {
        if (alive.expired()) return;
        open_window_set(definition, started_at, ends_at, choose_targets(monitors));
    });
}

void Scheduler::open_window_set(const json& definition, Instant started_at, Instant ends_at,
                                std::vector<Target> targets) {
    auto set = std::make_shared<WindowSet>();
    set->definition = definition;
    set->started_at = started_at;
    set->ends_at = ends_at;
    set->targets = std::move(targets);
    for (std::size_t i = 0; i < set->targets.size(); ++i)
        set->labels.push_back(break_window_label_prefix + std::to_string(i));
    // Earlier windows under these labels go first, while their events still belong to the old
    // set; creating over them would report their end in the middle of this set's requests.
    for (const auto& label : set->labels)
        if (m_windows.exists(label)) m_windows.close(label);
    // Installed before the first request: a window that fails at once is reported as destroyed
    // while the loop below still runs.
    m_window_set = set;

    const std::string id = model::read_text(definition, "id").value_or("");
    windows::WindowOptions options;
    options.url = "/?window=break&id=" + percent_encoded(id) + "&endTime=" + std::to_string(ends_at) +
                  "&startTime=" + std::to_string(started_at);
    options.title = "Break Time";
    options.fullscreen = true;
    options.always_on_top = true;
    options.closable = false;
    options.visible = true;
    options.focused = true;
    // The window server keeps the windows on screen, and the keyboard in them while the skip
    // lock runs: minimising, hiding or covering them is a way out short of the lock.
    options.held_until = started_at;
    if (m_state.active_break_session)
        options.held_until = std::min(m_state.active_break_session->skip_allowed_at, ends_at);

    for (std::size_t i = 0; i < set->targets.size() && !set->handled; ++i) {
        windows::WindowOptions window_options = options;
        if (const Target& monitor = set->targets[i]) {
            window_options.x = monitor->x;
            window_options.y = monitor->y;
            window_options.monitor = monitor->name;
        }
        m_windows.create_window(set->labels[i], window_options);
    }
    m_window_spawn_lock = false;
}

void Scheduler::on_window_event(const windows::WindowEvent& event) {
    const std::shared_ptr<WindowSet> set = m_window_set;
    if (!set || set->handled) return;
    if (std::find(set->labels.begin(), set->labels.end(), event.label) == set->labels.end()) return;
    if (event.kind == windows::WindowEventKind::created) {
        m_session_shown = true;
        return;
    }
    if (event.kind == windows::WindowEventKind::escaped) {
        note_escape(event.label);
        return;
    }
    if (event.kind != windows::WindowEventKind::destroyed) return;
    // A window is gone from the service when its destroyed event comes. If the label exists, the
    // event ends an earlier window of that label, closed before this set was made (its server
    // confirms the close later), and says nothing about this set.
    if (m_windows.exists(event.label)) return;
    set->handled = true;

    const bool failed = !event.failure.empty();
    if (failed) log::error("[Scheduler] Break window " + event.label + " could not be created: " + event.failure);
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    if (m_state.active_break_session) {
        const BreakSession& session = *m_state.active_break_session;
        const model::BreakDefinition definition = model::read_break(set->definition);
        if (now < session.skip_allowed_at && now < session.ends_at) {
            // Either way the next tick opens the windows again.
            if (!failed) {
                log::warning("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned.");
                report(definition, history::Outcome::bypassed, now);
            }
        } else {
            // A break whose window never came up was neither taken nor skipped.
            if (!failed && m_session_shown)
                report(definition, now >= session.ends_at ? history::Outcome::taken : history::Outcome::skipped, now);
            m_state.active_break_session.reset();
            // No sound over a locked screen.
            if (m_session_shown && !away_holds_breaks()) m_audio.play_sound();
            save_state();
        }
    }
    for (const auto& label : set->labels)
        if (label != event.label) m_windows.close(label);
    m_status.set_active_break(nullptr);
    update_global_next_break(m_breaks.breaks());
}

// The window server has already put the window back; the session goes on as it was.
void Scheduler::note_escape(const std::string& label) {
    if (!m_state.active_break_session) return;
    const BreakSession& session = *m_state.active_break_session;
    const Instant now = m_clock.now();
    if (now < session.skip_allowed_at && now < session.ends_at)
        log::warning("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned.");
    else
        log::info("[Scheduler] Break window " + label + " was minimised or covered; it is shown again.");
}

void Scheduler::on_monitors_changed(const std::vector<windows::Monitor>& monitors) {
    const std::shared_ptr<WindowSet> set = m_window_set;
    // Only a set on screen is re-placed; a set still being opened lists the monitors afresh.
    if (!set || set->handled || m_window_spawn_lock || m_status.active_break().is_null()) return;
    std::vector<Target> targets = choose_targets(monitors);
    if (same_placement(targets, set->targets)) return;
    // The break goes on with the same times and no sound; closing the old windows is no bypass.
    set->handled = true;
    for (const auto& label : set->labels) m_windows.close(label);
    open_window_set(set->definition, set->started_at, set->ends_at, std::move(targets));
}

}  // namespace calmora::scheduler
