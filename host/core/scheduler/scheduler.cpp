#include "core/scheduler/scheduler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/log.hpp"
#include "core/scheduler/break_notice.hpp"
#include "core/scheduler/due_times.hpp"

namespace calmora::scheduler {

using nlohmann::json;

namespace {

// Starting the window server takes about half a second; starting it this long before a break
// lets the break windows appear at once.
constexpr double window_warm_up_seconds = 3.0;

constexpr std::chrono::milliseconds tick_period{1000};
constexpr std::chrono::seconds shifted_state_save_limit{30};
constexpr Instant idle_postpone = 60000;
constexpr int notice_seconds = 120;
// Watching for calls and full-screen work starts this long before a break is due (the notice's
// two minutes and a margin), so that a hold is known when the break comes due.
constexpr double busy_watch_ahead_seconds = 180.0;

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

const json& member_or_null(const json& object, const char* key) {
    static const json null_value;
    if (!object.is_object()) return null_value;
    auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

}  // namespace

Scheduler::Scheduler(SchedulerServices services, std::unique_ptr<BreakPresentation> presentation)
    : m_clock(services.clock),
      m_store(services.store),
      m_settings(services.settings),
      m_breaks(services.breaks),
      m_windows(services.windows),
      m_audio(services.audio),
      m_notifier(services.notifier),
      m_idle_detector(services.clock, services.timers, services.settings, services.idle_time, services.windows,
                      m_status),
      m_presentation(presentation ? std::move(presentation)
                                  : std::make_unique<WindowBreakPresentation>(services.clock, services.timers,
                                                                              services.settings, services.windows)),
      m_away(services.settings, [this](Instant away, Instant now) { count_absence(away, now); }),
      m_busy(services.settings, services.calls, services.fullscreen, services.notifier, m_status),
      m_typing(services.idle_time),
      m_timer(services.timers.make_timer()),
      m_due_timer(services.timers.make_timer()) {
    m_busy.events.subscribe([this](const ScheduleEvent& event) { events.emit(event); });
}

Scheduler::~Scheduler() {
    m_timer->stop();
    m_due_timer->stop();
    if (m_subscribed) {
        m_breaks.changed.unsubscribe(m_breaks_subscription);
        m_settings.changed.unsubscribe(m_settings_subscription);
    }
}

void Scheduler::init() {
    if (m_initialized) return;
    m_state = ScheduleState::from_json(m_store.read_value(schedule_state_key));
    check_stored_session(m_clock.now());
    if (!m_subscribed) {
        m_subscribed = true;
        m_breaks_subscription =
            m_breaks.changed.subscribe([this](const json&, const json& before) { recalculate(&before); });
        m_settings_subscription =
            m_settings.changed.subscribe([this](const json& now, const json& before, model::ChangedBy) {
                if (member_or_null(now, "workingHours") != member_or_null(before, "workingHours")) recalculate(nullptr);
            });
    }
    recalculate(nullptr);
    m_idle_detector.init();
    m_timer->start_repeating(tick_period, [this] { tick(); });
    m_initialized = true;
}

void Scheduler::stop() {
    m_timer->stop();
    m_due_timer->stop();
    m_idle_detector.stop();
    m_busy.watch(false);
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

void Scheduler::system_sleep_changed(bool sleeping) { m_away.sleep_changed(sleeping, m_clock.now()); }

void Scheduler::screen_lock_changed(bool locked) { m_away.lock_changed(locked, m_clock.now()); }

void Scheduler::count_absence(Instant away, Instant now) {
    const model::GlobalSettings& settings = m_settings.typed();
    const system::TimeZone zone = m_zones.resolve(settings.working_hours.timezone);
    SchedulerStatus::Batch batch(m_status);
    bool any = false;
    for (const model::BreakDefinition& definition : m_breaks.typed()) {
        if (!absence_counts_as_break(definition, away)) continue;
        const auto due = due_time_after_absence(definition, now, settings.working_hours, zone);
        if (!due) continue;
        m_state.next_trigger_times[definition.id] = *due;
        if (m_busy.holds(definition.id)) m_busy.release(now);
        end_session_as_taken(definition.id);
        log::info("[Scheduler] " + definition.name + " was counted as taken while you were away.");
        events.emit({ScheduleEventKind::counted_while_away, definition.id, now});
        report(definition, history::Outcome::counted_while_away, now);
        any = true;
    }
    if (!any) return;
    save_state();
    update_global_next_break(true);
    m_status.set_counted_while_away(true);
}

// A break on screen when the person left, and counted as taken: its windows close without a sound.
void Scheduler::end_session_as_taken(const std::string& id) {
    if (!m_state.active_break_session || m_state.active_break_session->break_id != id) return;
    m_state.active_break_session.reset();
    m_postponed_in_a_row.erase(id);
    m_presentation->withdraw();
    m_status.set_active_break(nullptr);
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

const model::BreakDefinition* Scheduler::find_typed(const std::string& id, std::size_t* index) const {
    const auto& list = m_breaks.typed();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != id) continue;
        if (index) *index = i;
        return &list[i];
    }
    return nullptr;
}

void Scheduler::recalculate(const json* previous) {
    const Instant now = m_clock.now();
    bool any_set = false;
    for (const model::BreakDefinition& definition : m_breaks.typed()) {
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
    update_global_next_break();
}

void Scheduler::update_global_next_break(bool keep_overdue) {
    const Instant now = m_clock.now();
    const model::GlobalSettings& settings = m_settings.typed();
    const system::TimeZone zone = m_zones.resolve(settings.working_hours.timezone);
    const auto& list = m_breaks.typed();

    std::optional<std::size_t> best;
    Instant best_time = 0;
    bool any_stored = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const model::BreakDefinition& definition = list[i];
        const auto entry = m_state.next_trigger_times.find(definition.id);
        const bool has_entry = entry != m_state.next_trigger_times.end();
        // A break without an entry (recalculate gives every enabled break one) counts as overdue.
        const bool overdue = keep_overdue && has_entry && entry->second <= now && is_scheduled(definition);
        const auto due =
            overdue ? std::optional<Instant>(entry->second)
                    : next_due_time(definition, has_entry ? std::optional<Instant>(entry->second) : std::nullopt, now,
                                    settings.working_hours, zone);
        if (!due) continue;

        if (!has_entry || entry->second != *due) {
            m_state.next_trigger_times[definition.id] = *due;
            any_stored = true;
        }
        // Strictly earlier wins, so on equal times the break earlier in the list stays best.
        if (!best || *due < best_time) {
            best = i;
            best_time = *due;
        }
    }
    if (any_stored) save_state();

    SchedulerStatus::Batch batch(m_status);
    if (best) {
        m_next = list[*best];
        m_status.set_next_break(m_breaks.breaks().at(*best), best_time);
        m_status.set_remaining_seconds(std::max(0.0, static_cast<double>(best_time - now) / 1000.0));
    } else {
        m_next.reset();
        m_status.set_next_break(nullptr, std::nullopt);
        m_status.set_remaining_seconds(std::nullopt);
    }
}

void Scheduler::shift_all_entries(Instant by) {
    if (by == 0) return;
    for (auto& [id, at] : m_state.next_trigger_times) at = checked_add(at, by).value_or(at);
}

void Scheduler::tick() {
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    m_stood_still = false;
    m_waited_for_typing = false;
    step(now);
    // The schedule stands still only over ticks that hold it; the next hold measures afresh.
    if (!m_stood_still) m_standstill.reset();
    if (!m_waited_for_typing) m_typing.reset();
}

void Scheduler::step(Instant now) {
    m_away.tick(now, m_status.is_idle());
    if (!m_status.active_break().is_null() || m_presentation->opening()) return;

    // No window opens over a locked screen, not even that of a break under way.
    if (m_state.active_break_session && m_away.holds_breaks()) return;
    if (resume_stored_session(now)) return;
    if (hold_for_pause(now)) return;

    // A pause has ended: its last shifts go to the file now. (While the idle behaviour holds a
    // due break, its own shifts keep to the half-minute writes.)
    if (m_shift_unsaved && !held_back_for_idleness()) save_state();
    const bool due_times_unsettled = m_away.settle_due_times();

    const json record = m_status.next_break();
    const auto due = m_status.next_break_at();
    if (!m_next || !due) {
        m_busy.watch(false);
        update_global_next_break();
        return;
    }
    // A copy: the steps below may choose another next break.
    const model::BreakDefinition definition = *m_next;
    if (count_down(definition, *due, now)) return;
    if (due_times_unsettled && reschedule_outside_hours(definition, now)) return;
    if (hold_for_idleness(definition, *due, now)) return;
    // A break that comes due while the screen is locked waits for the unlock.
    m_status.set_remaining_seconds(0.0);
    if (m_away.holds_breaks() || hold_while_busy(definition, now)) return;
    if (hold_for_typing(definition, now)) return;
    trigger(definition, record, now);
}

// A recorded session while no window is shown: it was bypassed, or it survived a restart. True
// when its windows are opened again.
bool Scheduler::resume_stored_session(Instant now) {
    if (!m_state.active_break_session) return false;
    const BreakSession session = *m_state.active_break_session;
    if (now < session.ends_at) {
        log::warning("[Scheduler] Found activeBreakSession without a window. Respawning instantly!");
        std::size_t index = 0;
        if (find_typed(session.break_id, &index)) {
            const json& record = m_breaks.breaks().at(index);
            m_status.set_active_break(record);
            present(record, session);
            return true;
        }
    }
    m_state.active_break_session.reset();
    save_state();
    return false;
}

// True while a pause lasts: every due time moves on by the time that really passed, so every
// countdown stands still. A pause that has expired ends here.
bool Scheduler::hold_for_pause(Instant now) {
    if (!m_status.is_paused()) return false;
    const auto expiration = m_status.pause_expiration();
    if (expiration && now >= *expiration) {
        // The countdowns stood still up to the pause's end, not up to this tick.
        if (m_standstill.running()) {
            const Instant late = now - *expiration;
            shift_all_entries(std::max<Instant>(0, m_standstill.lap(m_clock.monotonic()) - late));
            m_shift_unsaved = true;
        }
        m_standstill.reset();
        m_status.resume();
        update_global_next_break();
        return false;
    }
    m_stood_still = true;
    shift_all_entries(m_standstill.lap(m_clock.monotonic()));
    save_shifted_state();
    update_global_next_break();
    return true;
}

// The notice ahead, the window server's warm-up and the countdown; true while the break is not
// yet due.
bool Scheduler::count_down(const model::BreakDefinition& definition, Instant due, Instant now) {
    const double remaining = static_cast<double>(due - now) / 1000.0;
    if (std::ceil(remaining) == notice_seconds) post_notice(definition);
    m_busy.watch(remaining <= busy_watch_ahead_seconds);
    // A held break that another break overtook (or that moved on) holds nothing any more.
    if (remaining > 0 || !m_busy.holds(definition.id)) m_busy.release(now);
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
    const model::GlobalSettings& settings = m_settings.typed();
    if (is_within_working_hours(now, definition, settings.working_hours,
                                m_zones.resolve(settings.working_hours.timezone)))
        return false;
    log::info("[Scheduler] " + definition.name +
              " came due outside its hours after a sleep or a clock change. Rescheduling it.");
    update_global_next_break();
    return true;
}

// While the person is away, the idle behaviour may hold the due break back: pausing holds every
// countdown where it stood when this break came due, postponing moves this break alone.
bool Scheduler::hold_for_idleness(const model::BreakDefinition& definition, Instant due, Instant now) {
    if (!held_back_for_idleness()) return false;
    const bool pausing = m_settings.typed().idle_behavior == model::IdleBehavior::pause;
    if (m_reported_idle_holds.insert(definition.id).second)
        report(definition, pausing ? history::Outcome::paused_while_idle : history::Outcome::postponed, now);
    if (pausing) {
        // The first held tick makes up for the time since the break came due; the next ones for
        // the time since the tick before, as measured on the monotonic clock.
        const Instant lapse =
            m_standstill.running() ? m_standstill.lap(m_clock.monotonic()) : std::max<Instant>(0, now - due);
        m_standstill.start(m_clock.monotonic());
        m_stood_still = true;
        shift_all_entries(lapse);
        save_shifted_state();
        // The held break stays due at this very moment.
        update_global_next_break(true);
        log::info("[Scheduler] User is idle. Pausing Calmora until return.");
    } else {
        m_state.next_trigger_times[definition.id] = now + idle_postpone;
        save_state();
        update_global_next_break();
        log::info("[Scheduler] User is idle. Postponing break: " + definition.name);
    }
    return true;
}

bool Scheduler::hold_while_busy(const model::BreakDefinition& definition, Instant now) {
    const BusyHold::Step step = m_busy.hold(definition, now);
    if (step == BusyHold::Step::began) report(definition, history::Outcome::held, now);
    return step != BusyHold::Step::free;
}

// A due break waits for the input to rest (see TypingPause); the due timer asks again at the
// moment the rest would be long enough, rather than at the next tick.
bool Scheduler::hold_for_typing(const model::BreakDefinition& definition, Instant now) {
    if (!m_settings.typed().wait_for_typing_pause) return false;
    const bool began = !m_typing.waiting();
    const auto wait = m_typing.wait_before(definition.id, m_clock.monotonic());
    if (!wait) return false;
    if (began) log::info("[Scheduler] Waiting for a pause in typing before " + definition.name + ".");
    m_waited_for_typing = true;
    aim_at_due_time(now + *wait);
    return true;
}

void Scheduler::aim_at_due_time(Instant due) {
    if (m_due_timer->running() && m_due_timer_target == due) return;
    m_due_timer_target = due;
    const Instant delay = std::max<Instant>(0, due - m_clock.now());
    m_due_timer->start_once(std::chrono::milliseconds(delay), [this] { on_due_time(); });
}

// The tick's own checks run at the due instant. A pause or an idle hold is left to the ticks; a
// due time that moved meanwhile only updates the countdown (and aims the timer again).
void Scheduler::on_due_time() {
    if (!m_initialized || m_status.is_paused() || held_back_for_idleness()) return;
    tick();
}

void Scheduler::report(const model::BreakDefinition& definition, history::Outcome outcome, Instant at) {
    outcomes.emit(history::BreakOutcome{at, definition.id, definition.name, outcome});
}

void Scheduler::post_notice(const model::BreakDefinition& definition) {
    std::weak_ptr<bool> alive = m_alive;
    post_break_ahead_notice(m_notifier, definition.name, [this, alive, id = definition.id] {
        if (!alive.expired()) snooze(id);
    });
}

void Scheduler::trigger(const model::BreakDefinition& definition, const json& record, Instant now) {
    log::info("[Scheduler] Triggering break: " + definition.name);
    m_status.set_active_break(record);
    m_busy.release(now);
    m_busy.watch(false);
    m_status.set_counted_while_away(false);
    m_reported_idle_holds.erase(definition.id);
    m_showing_follow_on = m_follow_ons.count(definition.id) != 0;
    m_follow_ons.clear();

    // A skip lock given by the break counts even when it is 0; only a break without one takes
    // the default from the settings.
    const std::int64_t skip_lock =
        definition.skip_after_seconds ? *definition.skip_after_seconds : m_settings.typed().default_skip_lock_duration;
    // A break without a usable duration ends as it starts rather than never.
    const std::int64_t duration = std::max<std::int64_t>(0, definition.duration_seconds.value_or(0));
    BreakSession session{definition.id, now, now + seconds_to_milliseconds(duration),
                         now + seconds_to_milliseconds(skip_lock)};
    // A strict break is locked to its end, whatever its own skip lock.
    if (m_settings.typed().strict_breaks) {
        session.strict = true;
        session.skip_allowed_at = session.ends_at;
    }
    m_state.active_break_session = session;

    m_audio.play_sound();

    // Counted from the start of this break, not from its end.
    if (const auto interval = interval_milliseconds(definition))
        if (const auto next = checked_add(now, *interval)) m_state.next_trigger_times[definition.id] = *next;
    save_state();

    present(record, session);
}

void Scheduler::present(const json& record, const BreakSession& session) {
    m_presentation->present(record, session, controls_for(session), [this, record](const PresentationReport& report) {
        on_presentation_finished(record, report);
    });
}

// The first window of a break to go away decides: before the skip lock and the end it was an
// escape, and the session stays for the next tick to show again; otherwise the break is over.
void Scheduler::on_presentation_finished(const json& record, const PresentationReport& result) {
    const Instant now = m_clock.now();
    SchedulerStatus::Batch batch(m_status);
    if (m_state.active_break_session) {
        const BreakSession session = *m_state.active_break_session;
        const model::BreakDefinition definition = model::read_break(record);
        const bool failed = result.how == PresentationEnd::failed;
        const bool locked = !session.may_end_at(now);
        if (result.how == PresentationEnd::bypassed) {
            log::warning("[Scheduler] Break bypassed prematurely via window kill! It will be instantly respawned.");
            report(definition, history::Outcome::bypassed, now);
        } else if (!(failed && locked)) {
            // A break whose window never came up was neither taken nor skipped.
            if (!failed && result.seen)
                report(definition,
                       result.how == PresentationEnd::ended ? history::Outcome::taken : history::Outcome::skipped, now);
            m_state.active_break_session.reset();
            // Shown to its end or skipped: the next time it may be postponed afresh.
            m_postponed_in_a_row.erase(session.break_id);
            // No sound over a locked screen.
            if (result.seen && !m_away.holds_breaks()) m_audio.play_sound();
            if (!failed) settle_ties(session, now);
            save_state();
        }
    }
    m_status.set_active_break(nullptr);
    update_global_next_break();
}

// Breaks that came due while `shown` was on screen get their turn by the rule of `settle_tie`.
void Scheduler::settle_ties(const BreakSession& shown, Instant now) {
    const bool shown_follows = std::exchange(m_showing_follow_on, false);
    for (const model::BreakDefinition& definition : m_breaks.typed()) {
        if (definition.id == shown.break_id || !is_scheduled(definition)) continue;
        const auto entry = m_state.next_trigger_times.find(definition.id);
        if (entry == m_state.next_trigger_times.end() || entry->second > now) continue;
        const TieOutcome outcome = settle_tie(definition, entry->second, shown.started_at, now, shown_follows);
        if (outcome.kind == TieOutcome::Kind::covered)
            log::info("[Scheduler] " + definition.name +
                      " came due during a break at least as long. Counting it as taken.");
        else if (outcome.kind == TieOutcome::Kind::follows)
            m_follow_ons.insert(definition.id);
        if (outcome.due) entry->second = *outcome.due;
    }
}

}  // namespace calmora::scheduler
