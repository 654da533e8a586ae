#pragma once
// The sounds of breaks: what `playSound` plays follows the settings at the moment of each call.

namespace calmora::sound {

class AudioService {
public:
    virtual ~AudioService() = default;
    virtual void play_sound() = 0;
};

}  // namespace calmora::sound
