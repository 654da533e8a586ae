#pragma once
// The AudioService of the core: synthesized tones through a SoundOutput, the "system" sound as a
// desktop notification.

#include <functional>

#include "core/model/records.hpp"
#include "core/sound/audio_service.hpp"
#include "core/system/notifier.hpp"
#include "core/system/sound_output.hpp"

namespace calmora::model {
class SettingsStore;
}

namespace calmora::sound {

class SynthAudioService final : public AudioService {
public:
    using SettingsReader = std::function<model::GlobalSettings()>;

    // The settings are read at every call, so a change applies to the next sound.
    SynthAudioService(model::SettingsStore& settings, system::SoundOutput& output, system::Notifier& notifier);
    SynthAudioService(SettingsReader read_settings, system::SoundOutput& output, system::Notifier& notifier);

    // Nothing when `soundEnabled` is off; otherwise by `soundType`: "system" posts the
    // notification, "digital" plays the beep, anything else the chime. Failures are logged as
    // warnings and never reach the caller.
    void play_sound() override;

    void play_chime();
    void play_digital();
    void play_system_sound();

private:
    void play_chime(const model::GlobalSettings& settings);
    void play_digital(const model::GlobalSettings& settings);

    SettingsReader m_read_settings;
    system::SoundOutput& m_output;
    system::Notifier& m_notifier;
};

}  // namespace calmora::sound
