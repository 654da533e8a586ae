#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/sound/tone_synth.hpp"

using calmora::sound::AutomationTimeline;
using calmora::sound::chime_tone;
using calmora::sound::digital_tone;
using calmora::sound::render_tone;
using calmora::sound::Tone;
using calmora::sound::Waveform;

namespace {

constexpr int rate = 48000;

struct Point {
    double time;
    double expected;
};

void expect_points(const AutomationTimeline& timeline, const std::vector<Point>& points, const char* what) {
    for (const auto& point : points)
        EXPECT_NEAR(timeline.value_at(point.time), point.expected, 1e-9) << what << " at " << point.time;
}

// Sign changes between samples from `from` to `to` seconds; zero samples do not count as a sign.
int sign_changes(const std::vector<float>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(std::llround(from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(std::llround(to * rate)));
    int changes = 0;
    int previous_sign = 0;
    for (std::size_t index = first; index < last; ++index) {
        const int sign = (samples[index] > 0.0f) - (samples[index] < 0.0f);
        if (sign == 0) continue;
        if (previous_sign != 0 && sign != previous_sign) ++changes;
        previous_sign = sign;
    }
    return changes;
}

float peak(const std::vector<float>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(std::llround(from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(std::llround(to * rate)));
    float largest = 0.0f;
    for (std::size_t index = first; index < last; ++index) largest = std::max(largest, std::abs(samples[index]));
    return largest;
}

}  // namespace

TEST(ToneSynth, TimelineFollowsWebAudioEventRules) {
    // Before any event the default holds; a set holds until the next event; after the last event
    // its value holds.
    AutomationTimeline steps(7.0);
    steps.set(1.0, 0.5).set(3.0, 1.0);
    expect_points(steps, {{0.0, 7.0}, {0.49, 7.0}, {0.5, 1.0}, {0.99, 1.0}, {1.0, 3.0}, {50.0, 3.0}}, "steps");

    // A linear ramp starts from the previous event's value and time, not from the default.
    AutomationTimeline linear(9.0);
    linear.set(2.0, 1.0).linear_ramp(4.0, 3.0);
    expect_points(linear, {{0.5, 9.0}, {1.0, 2.0}, {2.0, 3.0}, {2.5, 3.5}, {3.0, 4.0}, {4.0, 4.0}}, "linear");

    // A ramp after a ramp starts where the first one ended.
    AutomationTimeline chained(0.0);
    chained.linear_ramp(10.0, 1.0).exponential_ramp(40.0, 3.0);
    expect_points(chained, {{0.5, 5.0}, {1.0, 10.0}, {2.0, 20.0}, {3.0, 40.0}}, "chained");

    // An exponential ramp from 0, or across a change of sign, holds its start until its end.
    AutomationTimeline from_zero(1.0);
    from_zero.set(0.0, 0.0).exponential_ramp(0.5, 1.0);
    expect_points(from_zero, {{0.0, 0.0}, {0.999, 0.0}, {1.0, 0.5}, {2.0, 0.5}}, "from zero");
    AutomationTimeline sign_change(1.0);
    sign_change.set(-2.0, 0.0).exponential_ramp(2.0, 1.0);
    expect_points(sign_change, {{0.5, -2.0}, {1.0, 2.0}}, "sign change");

    // Events added out of order are ordered by time; at one instant the last added wins.
    AutomationTimeline unordered(0.0);
    unordered.set(5.0, 2.0).set(1.0, 1.0).set(2.0, 1.0);
    expect_points(unordered, {{0.5, 0.0}, {1.0, 2.0}, {1.5, 2.0}, {2.0, 5.0}}, "unordered");
}

TEST(ToneSynth, ChimeEnvelopeAndPitch) {
    const double volume = 0.8;
    const Tone tone = chime_tone(volume);
    EXPECT_EQ(tone.waveform, Waveform::sine);
    EXPECT_DOUBLE_EQ(tone.stop_seconds, 2.5);
    expect_points(tone.gain,
                  {{0.0, 0.0},
                   {0.05, 0.25 * volume},                    // linear midpoint
                   {0.1, 0.5 * volume},                      // peak
                   {1.05, std::sqrt(0.5 * volume * 0.001)},  // exponential midpoint: geometric mean
                   {2.0, 0.001},
                   {2.4, 0.001}},
                  "chime gain");
    expect_points(tone.frequency, {{0.0, 600.0}, {0.75, std::sqrt(600.0 * 300.0)}, {1.5, 300.0}, {2.2, 300.0}},
                  "chime frequency");
}

TEST(ToneSynth, DigitalEnvelopeAndPitch) {
    const double volume = 0.5;
    const Tone tone = digital_tone(volume);
    EXPECT_EQ(tone.waveform, Waveform::square);
    EXPECT_DOUBLE_EQ(tone.stop_seconds, 0.35);
    expect_points(tone.gain,
                  {{0.0, 0.0},
                   {0.005, 0.1 * volume},
                   {0.01, 0.2 * volume},
                   {0.2, 0.2 * volume},
                   {0.25, 0.2 * volume},
                   {0.275, std::sqrt(0.2 * volume * 0.001)},
                   {0.3, 0.001},
                   {0.34, 0.001}},
                  "digital gain");
    expect_points(tone.frequency,
                  {{0.0, 800.0}, {0.099, 800.0}, {0.1, 1200.0}, {0.199, 1200.0}, {0.2, 800.0}, {0.34, 800.0}},
                  "digital frequency");
}

TEST(ToneSynth, RenderedLengthIsTheStopTimeInSamples) {
    struct Case {
        Tone tone;
        int rate;
        std::size_t samples;
    };
    const std::vector<Case> cases = {
        {chime_tone(0.5), 48000, 120000},
        {digital_tone(0.5), 48000, 16800},
        {chime_tone(0.5), 44100, 110250},
        {digital_tone(0.5), 44100, 15435},
    };
    for (const auto& entry : cases) EXPECT_EQ(render_tone(entry.tone, entry.rate).size(), entry.samples);
}

TEST(ToneSynth, DigitalSamplesFollowTheEnvelopeAndSwitchPitch) {
    const Tone tone = digital_tone(1.0);
    const auto samples = render_tone(tone, rate);
    // A square wave's magnitude is its gain, sample for sample.
    for (std::size_t index = 0; index < samples.size(); ++index)
        ASSERT_FLOAT_EQ(std::abs(samples[index]), static_cast<float>(tone.gain.value_at(double(index) / rate)))
            << "sample " << index;
    EXPECT_FLOAT_EQ(peak(samples, 0.0, 0.35), 0.2f);

    // Two sign changes per cycle: 800 Hz, then 1200 Hz, then 800 Hz again, 100 ms each.
    EXPECT_NEAR(sign_changes(samples, 0.0, 0.1), 160, 2);
    EXPECT_NEAR(sign_changes(samples, 0.1, 0.2), 240, 2);
    EXPECT_NEAR(sign_changes(samples, 0.2, 0.3), 160, 2);
}

TEST(ToneSynth, ChimePitchFallsAnOctave) {
    const auto samples = render_tone(chime_tone(1.0), rate);
    // At the start about 600 Hz; from 1.5 s to the stop exactly 300 Hz (the floor gain still
    // leaves a clean sine).
    EXPECT_NEAR(sign_changes(samples, 0.0, 0.05), 2 * 600 * 0.05, 3);
    EXPECT_NEAR(sign_changes(samples, 1.5, 2.5), 2 * 300, 2);
    EXPECT_NEAR(peak(samples, 0.0, 0.2), 0.5f, 0.005f);
    EXPECT_LE(peak(samples, 0.0, 2.5), 0.5f);
}

TEST(ToneSynth, SilentVolumeLeavesOnlyTheFloorAfterTheFade) {
    struct Case {
        const char* name;
        Tone tone;
        double fade_end;
    };
    const std::vector<Case> cases = {{"chime", chime_tone(0.0), 2.0}, {"digital", digital_tone(0.0), 0.3}};
    for (const auto& entry : cases) {
        const auto samples = render_tone(entry.tone, rate);
        EXPECT_EQ(peak(samples, 0.0, entry.fade_end), 0.0f) << entry.name;
        const float floor = peak(samples, entry.fade_end, entry.tone.stop_seconds);
        EXPECT_LE(floor, 0.001f) << entry.name;
        EXPECT_GT(floor, 0.00099f) << entry.name;
    }
}

TEST(ToneSynth, FrequencyStepKeepsTheWaveContinuous) {
    // A step from 500 to 1000 Hz a third of the way into a cycle: with an accumulated phase no
    // sample jumps by more than one step of the faster wave.
    Tone tone;
    tone.waveform = Waveform::sine;
    tone.frequency.set(500.0, 0.0).set(1000.0, 0.0107);
    tone.gain.set(1.0, 0.0);
    tone.stop_seconds = 0.03;
    const auto samples = render_tone(tone, rate);
    const double largest_step = 2.0 * std::numbers::pi * 1000.0 / rate;
    for (std::size_t index = 1; index < samples.size(); ++index)
        ASSERT_LE(std::abs(samples[index] - samples[index - 1]), largest_step + 1e-6) << "sample " << index;
}
