/*
 * Turns outside requests and shortcut presses into calls on the Scheduler, and each status change
 * into a state published on the bus. Requests answer with an empty outcome when accepted and a
 * ControlRefusal when not; shortcuts go through the same methods and log a refusal, since
 * on_shortcut returns nothing. The published state is built afresh from the Scheduler each time,
 * so no copy of it has to be kept in step here.
 */
#include "core/app/remote_control.hpp"

#include <algorithm>

#include "core/base/log.hpp"

namespace calmora::app {

using system::ControlOutcome;
using system::ControlRefusal;

namespace {

// Instants in whole seconds, rounded up: a script that waits for the second given is not early.
std::int64_t seconds_up(Instant milliseconds) { return milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000; }

std::string text_of(const nlohmann::json& record, const char* key) {
    return model::read_text(record, key).value_or(std::string());
}

// An empty outcome means the request was accepted; a failed status passes on its own message as
// the reason.
ControlOutcome refused_now(const Status& status) {
    if (status) return std::nullopt;
    return ControlRefusal{ControlRefusal::Kind::not_now, status.error()};
}

}  // namespace

RemoteControl::RemoteControl(scheduler::Scheduler& scheduler, model::BreakStore& breaks, system::ControlBus& bus,
                             std::function<void()> show_main_window)
    : m_scheduler(scheduler), m_breaks(breaks), m_bus(bus), m_show_main_window(std::move(show_main_window)) {
    // Published once here, so the bus is given a state before the first change arrives.
    m_bus.publish(state_of(m_scheduler));
    // Told at every tick; the bus tells its listeners only what changed.
    m_subscription = m_scheduler.status().changed.subscribe(
        [this](const scheduler::SchedulerStatus&) { m_bus.publish(state_of(m_scheduler)); });
}

// The subscribed callback captures this, so it must not outlive the object.
RemoteControl::~RemoteControl() { m_scheduler.status().changed.unsubscribe(m_subscription); }

void RemoteControl::activate() {
    if (m_show_main_window) m_show_main_window();
}

ControlOutcome RemoteControl::pause(std::optional<std::int64_t> seconds) {
    // Both limits are themselves allowed. A request without a length skips the check and pauses
    // until resumed.
    if (seconds && (*seconds < system::min_control_pause_seconds || *seconds > system::max_control_pause_seconds))
        return ControlRefusal{ControlRefusal::Kind::invalid_arguments, "a pause lasts from 1 second to a week"};
    m_scheduler.pause_scheduler(seconds ? std::optional<double>(static_cast<double>(*seconds)) : std::nullopt);
    return std::nullopt;
}

ControlOutcome RemoteControl::resume() {
    m_scheduler.resume_scheduler();
    return std::nullopt;
}

ControlOutcome RemoteControl::start_break(const std::optional<std::string>& id) {
    if (id) {
        const auto& list = m_breaks.typed();
        // Checked here so that an unknown id is refused as no_such_break; whatever the Scheduler
        // turns down comes back as not_now.
        if (std::none_of(list.begin(), list.end(), [&](const model::BreakDefinition& d) { return d.id == *id; }))
            return ControlRefusal{ControlRefusal::Kind::no_such_break, "there is no break with the id \"" + *id + "\""};
    }
    return refused_now(m_scheduler.start_break_now(id));
}

ControlOutcome RemoteControl::end_break() { return refused_now(m_scheduler.end_break_now()); }

void RemoteControl::on_shortcut(const std::string& id) {
    ControlOutcome outcome;
    if (id == take_break_shortcut) {
        outcome = start_break(std::nullopt);
    } else if (id == pause_resume_shortcut) {
        outcome = m_scheduler.status().is_paused() ? resume() : pause(std::nullopt);
    } else {
        // An unknown id is dropped without a log line.
        return;
    }
    if (outcome) log::info("the shortcut " + id + " did nothing: " + outcome->message);
}

system::ControlState RemoteControl::state_of(const scheduler::Scheduler& scheduler) {
    const scheduler::SchedulerStatus& status = scheduler.status();
    system::ControlState state;
    state.next_break_id = text_of(status.next_break(), "id");
    state.next_break_name = text_of(status.next_break(), "name");
    // Only while the countdown runs. While paused, or while a due break is held back (the person
    // away, a call, a locked screen), the due times move on with every tick: a due time then
    // would change every second and tell nothing.
    const auto remaining = status.remaining_seconds();
    if (!status.is_paused() && status.next_break_at() && remaining && *remaining > 0)
        state.next_break_due = seconds_up(*status.next_break_at());
    state.active_break_id = text_of(status.active_break(), "id");
    state.active_break_name = text_of(status.active_break(), "name");
    // The session is optional and dereferenced below, so its presence is tested as well as the
    // break's; without both, the two end times stay unset.
    if (!status.active_break().is_null() && scheduler.state().active_break_session) {
        const scheduler::BreakSession& session = *scheduler.state().active_break_session;
        // An end at 61200 ms is told as 62, not 61.
        state.active_break_ends = seconds_up(session.ends_at);
        // A skip time later than the end is cut to the end: 90000 and 60000 ms give 60.
        state.active_break_end_allowed_at = seconds_up(std::min(session.skip_allowed_at, session.ends_at));
    }
    state.paused = status.is_paused();
    if (status.is_paused() && status.pause_expiration()) state.pause_ends = seconds_up(*status.pause_expiration());
    state.idle = status.is_idle();
    return state;
}

}  // namespace calmora::app
