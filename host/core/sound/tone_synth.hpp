#pragma once
// The tone synthesizer behind the break sounds: one oscillator whose frequency follows an
// automation timeline, feeding one gain stage that follows another, rendered offline to mono
// float PCM. The timelines follow the automation semantics of the W3C Web Audio API, so a tone
// described here sounds like the same tone scheduled on an AudioContext.

#include <vector>

namespace calmora::sound {

enum class Waveform { sine, square };

// A parameter's scheduled values over time (seconds from the start of the tone).
//
// - `set(value, time)` jumps to `value` at `time` and holds it.
// - `linear_ramp(value, time)` runs in a straight line from the previous event's value and time to
//   `value` at `time`.
// - `exponential_ramp(value, time)` runs geometrically from the previous event's value V0 at T0 to
//   V1 at T1: v(x) = V0 × (V1 / V0) ^ ((x − T0) / (T1 − T0)). Where no geometric path exists
//   (V0 or V1 is 0, or their signs differ) it holds V0 until T1.
// - Before the first event the default value holds; after the last event its value holds. A ramp
//   without an event before it starts from the default value at time 0.
// - Events at the same time keep the order in which they were added; the last one wins.
class AutomationTimeline {
public:
    explicit AutomationTimeline(double default_value) : m_default_value(default_value) {}

    AutomationTimeline& set(double value, double time);
    AutomationTimeline& linear_ramp(double value, double time);
    AutomationTimeline& exponential_ramp(double value, double time);

    double value_at(double time) const;

private:
    enum class Kind { set, linear_ramp, exponential_ramp };
    struct Event {
        Kind kind;
        double value;
        double time;
    };
    AutomationTimeline& insert(Event event);

    double m_default_value;
    std::vector<Event> m_events;  // ordered by time, stable for equal times
};

struct Tone {
    Waveform waveform = Waveform::sine;
    AutomationTimeline frequency{440.0};  // Hz; 440 is an oscillator's usual default
    AutomationTimeline gain{1.0};
    double stop_seconds = 0.0;
};

// The chime: a sine that swells in 100 ms to 0.5 × volume, falls an octave (600 → 300 Hz) over
// 1.5 s, fades geometrically to 0.001 by 2 s and rings at that floor until it stops at 2.5 s.
// `volume_factor` is the volume setting as a fraction, 0 to 1.
Tone chime_tone(double volume_factor);

// The digital beep: a square wave at 800, 1200, then 800 Hz (steps at 0.1 s and 0.2 s), rising in
// 10 ms to 0.2 × volume, held until 0.25 s, falling to 0.001 by 0.3 s, stopping at 0.35 s.
Tone digital_tone(double volume_factor);

// Samples from time 0 up to the stop time: round(stop × rate) of them, sample n taken at n / rate.
// The oscillator's phase advances by the instantaneous frequency at every sample, so a frequency
// step changes the pitch without a jump in the waveform.
std::vector<float> render_tone(const Tone& tone, int sample_rate);

}  // namespace calmora::sound
