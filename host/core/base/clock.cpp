#include "core/base/clock.hpp"

#include <glib.h>

namespace calmora {

Instant SystemClock::now() const { return g_get_real_time() / 1000; }

std::int64_t SystemClock::monotonic() const { return g_get_monotonic_time() / 1000; }

namespace {

class GlibTimer final : public Timer {
public:
    ~GlibTimer() override { stop(); }

    void start_repeating(std::chrono::milliseconds period, std::function<void()> callback) override {
        start(period, std::move(callback), true);
    }
    void start_once(std::chrono::milliseconds delay, std::function<void()> callback) override {
        start(delay, std::move(callback), false);
    }
    void stop() override {
        if (m_source != 0) g_source_remove(m_source);
        m_source = 0;
    }
    bool running() const override { return m_source != 0; }

private:
    void start(std::chrono::milliseconds period, std::function<void()> callback, bool repeating) {
        stop();
        m_callback = std::move(callback);
        m_repeating = repeating;
        m_source = g_timeout_add(static_cast<guint>(period.count()), &GlibTimer::fire, this);
    }

    static gboolean fire(gpointer data) {
        auto* self = static_cast<GlibTimer*>(data);
        if (!self->m_repeating) self->m_source = 0;
        // The callback may stop or restart this timer, or even destroy its owner's state; copy
        // it so that it outlives a restart.
        auto callback = self->m_callback;
        const bool repeating = self->m_repeating;
        const guint source = self->m_source;
        callback();
        if (!repeating) return G_SOURCE_REMOVE;
        // Restarted or stopped inside the callback: that new source (or none) replaces this one.
        return source == self->m_source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    guint m_source = 0;
    bool m_repeating = false;
    std::function<void()> m_callback;
};

}  // namespace

std::unique_ptr<Timer> GlibTimerFactory::make_timer() { return std::make_unique<GlibTimer>(); }

}  // namespace calmora
