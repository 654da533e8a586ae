#pragma once
// The scheduler's state as the views see it: the next break and its countdown, the break being
// shown, and the pause and idle flags. One for the whole application, in memory only.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"

namespace calmora::scheduler {

class SchedulerStatus {
public:
    // Breaks are held as their stored JSON records; null means none.
    const nlohmann::json& next_break() const { return m_next_break; }
    std::optional<Instant> next_break_at() const { return m_next_break_at; }
    std::optional<double> remaining_seconds() const { return m_remaining_seconds; }
    const nlohmann::json& active_break() const { return m_active_break; }
    bool is_paused() const { return m_is_paused; }
    bool is_idle() const { return m_is_idle; }
    std::optional<Instant> pause_expiration() const { return m_pause_expiration; }
    // What holds the due break back ("call" or "fullscreen"), if anything.
    const std::optional<std::string>& held_for() const { return m_held_for; }
    // The next break was counted as taken while the person was away.
    bool counted_while_away() const { return m_counted_while_away; }

    void set_next_break(const nlohmann::json& definition, std::optional<Instant> at);
    void set_remaining_seconds(std::optional<double> seconds);
    void set_active_break(const nlohmann::json& definition);
    void set_idle(bool idle);
    void set_held_for(std::optional<std::string> reason);
    void set_counted_while_away(bool counted);
    // `expiration`: when a timed pause ends; nothing for a pause without end.
    void pause(std::optional<Instant> expiration);
    void resume();

    // {nextBreak, nextBreakAt, remainingSeconds, activeBreak, isPaused, isIdle, pauseExpiration,
    //  heldFor, countedWhileAway}
    nlohmann::json to_json() const;

    // Told once per change: a setter that changes nothing stays silent, and the changes made
    // while a Batch is alive are told once, when the outermost Batch ends.
    Signal<const SchedulerStatus&> changed;

    class Batch {
    public:
        explicit Batch(SchedulerStatus& status) : m_status(status) { ++m_status.m_batch_depth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SchedulerStatus& m_status;
    };

private:
    void mark_changed();

    nlohmann::json m_next_break;
    std::optional<Instant> m_next_break_at;
    std::optional<double> m_remaining_seconds;
    nlohmann::json m_active_break;
    bool m_is_paused = false;
    bool m_is_idle = false;
    std::optional<Instant> m_pause_expiration;
    std::optional<std::string> m_held_for;
    bool m_counted_while_away = false;

    int m_batch_depth = 0;
    bool m_pending = false;
};

}  // namespace calmora::scheduler
