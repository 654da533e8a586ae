#pragma once
// The page's sound operation: `sound.preview` plays the sound the settings choose.

#include "core/sound/audio_service.hpp"
#include "core/windows/bridge_router.hpp"

namespace calmora::sound {

// Registers `sound.preview` for every window; it answers null at once, without waiting for the
// sound. `audio` must outlive `router`.
void register_sound_operations(windows::BridgeRouter& router, AudioService& audio);

}  // namespace calmora::sound
