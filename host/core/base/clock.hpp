#pragma once
// Time as the core sees it: wall-clock instants in milliseconds since the Unix epoch, and
// repeating or one-shot timers on the main loop. Both are injected, so tests drive time exactly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace calmora {

using Instant = std::int64_t;  // milliseconds since the Unix epoch

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Milliseconds from some fixed moment, never set and never going back: for measuring how
    // long something lasted, whatever the wall clock does meanwhile.
    virtual std::int64_t monotonic() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    std::int64_t monotonic() const override;
};

// A timer that runs its callback on the main loop: repeatedly with `start_repeating`, once with
// `start_once`. Starting a running timer restarts it; destroying it stops it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start_repeating(std::chrono::milliseconds period, std::function<void()> callback) = 0;
    virtual void start_once(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> make_timer() = 0;
};

// Timers on the thread-default GLib main context.
class GlibTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> make_timer() override;
};

}  // namespace calmora
