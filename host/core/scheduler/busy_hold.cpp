/*
 * Keeps a break waiting while a call or a fullscreen window makes the person busy. The first
 * `hold` that finds them busy starts the hold and announces it; later calls update it until
 * `hold_lasts` says no, and `release` then clears it and reports the end. `watch` switches the two
 * sources on and off as the settings ask.
 */
#include "core/scheduler/busy_hold.hpp"

#include <algorithm>

#include "core/base/log.hpp"
#include "core/scheduler/break_notice.hpp"
#include "core/base/translation.hpp"

namespace calmora::scheduler {

namespace {

// Call only when at least one source is busy: false is read as fullscreen. A call wins when both
// are.
const char* busy_reason(bool call) { return call ? "call" : "fullscreen"; }

}  // namespace

BusyHold::BusyHold(model::SettingsStore& settings, system::BusyWatch& calls, system::BusyWatch& fullscreen,
                   system::Notifier& notifier, SchedulerStatus& status)
    : m_settings(settings), m_calls(calls), m_fullscreen(fullscreen), m_notifier(notifier), m_status(status) {}

BusyHold::Step BusyHold::hold(const model::BreakDefinition& definition, Instant now) {
    const model::GlobalSettings& settings = m_settings.typed();
    const bool call = settings.hold_during_calls && m_calls.busy();
    const bool fullscreen = settings.hold_during_fullscreen && m_fullscreen.busy();
    if (!m_held) {
        if (!call && !fullscreen) return Step::free;
        m_held = HeldBreak{definition.id, Hold{now, std::nullopt}};
        m_status.set_held_for(busy_reason(call));
        log::info("[Scheduler] Holding " + definition.name + " until you are free.");
        // Translators: {name} is the break's name; it waits while the person is in a call or presenting.
        post_notice(m_notifier, translation::fill(_("{name} is waiting until you are free."), "name", definition.name));
        events.emit({ScheduleEventKind::held, definition.id, now});
        return Step::began;
    }
    // From here `definition` is not used: the hold already begun goes on. Being busy again erases
    // the end noted earlier, so free time counts from the latest busy spell.
    if (call || fullscreen) {
        m_held->hold.ended.reset();
        m_status.set_held_for(busy_reason(call));
    } else if (!m_held->hold.ended) {
        // Set on the first free call only; later ones must not move it.
        m_held->hold.ended = now;
    }
    // Minutes to milliseconds: 45 gives 2700000, -5 gives 0, and anything above 10080 counts as
    // 10080.
    const Instant longest = std::clamp<std::int64_t>(settings.longest_hold_minutes, 0, 7 * 24 * 60) * Instant{60000};
    if (hold_lasts(m_held->hold, now, longest)) return Step::holding;
    release(now);
    return Step::free;
}

void BusyHold::release(Instant now) {
    if (!m_held) return;
    // Copied because the reset destroys the original. The state is cleared before the event, so
    // listeners find no hold.
    const std::string id = m_held->break_id;
    m_held.reset();
    m_status.set_held_for(std::nullopt);
    events.emit({ScheduleEventKind::hold_ended, id, now});
}

void BusyHold::watch(bool wanted) {
    // Most ticks of the day neither want nor hold a watch: they need not read the settings.
    if (!wanted && !m_watching_calls && !m_watching_fullscreen) return;
    const model::GlobalSettings& settings = m_settings.typed();
    const bool calls = wanted && settings.hold_during_calls;
    const bool fullscreen = wanted && settings.hold_during_fullscreen;
    // Told only of a change; the assignment records the new state and passes it on.
    if (calls != m_watching_calls) m_calls.set_watching(m_watching_calls = calls);
    if (fullscreen != m_watching_fullscreen) m_fullscreen.set_watching(m_watching_fullscreen = fullscreen);
}

}  // namespace calmora::scheduler
