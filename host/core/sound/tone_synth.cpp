#include "core/sound/tone_synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calmora::sound {

AutomationTimeline& AutomationTimeline::set(double value, double time) { return insert({Kind::set, value, time}); }

AutomationTimeline& AutomationTimeline::linear_ramp(double value, double time) {
    return insert({Kind::linear_ramp, value, time});
}

AutomationTimeline& AutomationTimeline::exponential_ramp(double value, double time) {
    return insert({Kind::exponential_ramp, value, time});
}

AutomationTimeline& AutomationTimeline::insert(Event event) {
    // After every event at the same time, so that a later event at one instant replaces the
    // earlier ones from that instant on.
    auto position = std::upper_bound(m_events.begin(), m_events.end(), event.time,
                                     [](double time, const Event& existing) { return time < existing.time; });
    m_events.insert(position, event);
    return *this;
}

double AutomationTimeline::value_at(double time) const {
    // The events that have begun by `time`; the value follows the last of them unless a ramp
    // toward the next event is under way.
    auto next = std::upper_bound(m_events.begin(), m_events.end(), time,
                                 [](double at, const Event& event) { return at < event.time; });
    const bool has_previous = next != m_events.begin();
    const double start_value = has_previous ? std::prev(next)->value : m_default_value;
    const double start_time = has_previous ? std::prev(next)->time : 0.0;

    if (next == m_events.end() || next->kind == Kind::set) return start_value;

    // `time` lies in [start_time, next->time), so the span is never zero.
    const double progress = (time - start_time) / (next->time - start_time);
    if (next->kind == Kind::linear_ramp) return start_value + (next->value - start_value) * progress;

    const double end_value = next->value;
    if (start_value == 0.0 || end_value == 0.0 || (start_value < 0.0) != (end_value < 0.0)) return start_value;
    return start_value * std::pow(end_value / start_value, progress);
}

Tone chime_tone(double volume_factor) {
    Tone tone;
    tone.waveform = Waveform::sine;
    tone.frequency.set(600.0, 0.0).exponential_ramp(300.0, 1.5);
    tone.gain.set(0.0, 0.0).linear_ramp(0.5 * volume_factor, 0.1).exponential_ramp(0.001, 2.0);
    tone.stop_seconds = 2.5;
    return tone;
}

Tone digital_tone(double volume_factor) {
    Tone tone;
    tone.waveform = Waveform::square;
    tone.frequency.set(800.0, 0.0).set(1200.0, 0.1).set(800.0, 0.2);
    tone.gain.set(0.0, 0.0)
        .linear_ramp(0.2 * volume_factor, 0.01)
        .set(0.2 * volume_factor, 0.25)
        .exponential_ramp(0.001, 0.3);
    tone.stop_seconds = 0.35;
    return tone;
}

std::vector<float> render_tone(const Tone& tone, int sample_rate) {
    if (sample_rate <= 0 || !(tone.stop_seconds > 0.0)) return {};
    const auto count = static_cast<std::size_t>(std::llround(tone.stop_seconds * sample_rate));
    std::vector<float> samples(count);
    double phase = 0.0;  // in cycles, kept in [0, 1)
    for (std::size_t index = 0; index < count; ++index) {
        const double time = static_cast<double>(index) / sample_rate;
        const double wave =
            tone.waveform == Waveform::sine ? std::sin(2.0 * std::numbers::pi * phase) : (phase < 0.5 ? 1.0 : -1.0);
        samples[index] = static_cast<float>(wave * tone.gain.value_at(time));
        phase += tone.frequency.value_at(time) / sample_rate;
        phase -= std::floor(phase);
    }
    return samples;
}

}  // namespace calmora::sound
