/*
 * Turns the current settings into one sound. play_sound picks the kind; the tone paths render a
 * whole tone up front and hand the samples to the output, while the system path goes through the
 * notifier. Failures come back later through a callback that only logs.
 */
#include "core/sound/synth_audio_service.hpp"

#include <algorithm>
#include <string>

#include "core/base/log.hpp"
#include "core/model/settings_store.hpp"
#include "core/sound/tone_synth.hpp"
#include "core/base/translation.hpp"

namespace calmora::sound {
namespace {

// The callbacks carry only their text: a sound may end after its service is gone.
std::function<void(Status)> warn_on_failure(const char* text) {
    // Captures the bare pointer, so `text` must outlive the callback; the string literals passed
    // here do.
    return [text](Status status) {
        if (!status) log::warning(std::string(text) + " " + status.error());
    };
}

// `soundVolume` as a factor from 0 to 1; stored values outside 0..100 are clamped.
double volume_factor(const model::GlobalSettings& settings) {
    // A stored 35 gives 0.35, 150 gives 1.0 and -5 gives 0.0.
    return static_cast<double>(std::clamp<std::int64_t>(settings.sound_volume, 0, 100)) / 100.0;
}

}  // namespace

// The reader keeps a reference to the store, which must therefore outlive this service.
SynthAudioService::SynthAudioService(model::SettingsStore& settings, system::SoundOutput& output,
                                     system::Notifier& notifier)
    : SynthAudioService([&settings] { return settings.typed(); }, output, notifier) {}

SynthAudioService::SynthAudioService(SettingsReader read_settings, system::SoundOutput& output,
                                     system::Notifier& notifier)
    : m_read_settings(std::move(read_settings)), m_output(output), m_notifier(notifier) {}

void SynthAudioService::play_sound() {
    // One snapshot serves the whole call, so the switch, the type and the volume come from the
    // same read.
    const model::GlobalSettings settings = m_read_settings();
    if (!settings.sound_enabled) return;
    if (settings.sound_type == "system")
        play_system_sound();
    else if (settings.sound_type == "digital")
        play_digital(settings);
    else
        play_chime(settings);
}

void SynthAudioService::play_chime() { play_chime(m_read_settings()); }

void SynthAudioService::play_digital() { play_digital(m_read_settings()); }

void SynthAudioService::play_chime(const model::GlobalSettings& settings) {
    // Rendered at the output's own rate; at volume 50 the factor is 0.5 and the chime peaks at
    // 0.25.
    m_output.play(render_tone(chime_tone(volume_factor(settings)), m_output.sample_rate()),
                  warn_on_failure("[AudioService] Failed to play chime"));
}

void SynthAudioService::play_digital(const model::GlobalSettings& settings) {
    m_output.play(render_tone(digital_tone(volume_factor(settings)), m_output.sample_rate()),
                  warn_on_failure("[AudioService] Failed to play digital sound"));
}

void SynthAudioService::play_system_sound() {
    m_notifier.notify("Calmora", _("Time for a break!"), warn_on_failure("[AudioService] Failed to play system sound"));
}

}  // namespace calmora::sound
