/*
 * Binds the page's preview request to the audio service; play_sound returns nothing, so a failed
 * sound still gets the null answer.
 */
#include "core/sound/sound_operations.hpp"

namespace calmora::sound {

void register_sound_operations(windows::BridgeRouter& router, AudioService& audio) {
    router.add_sync("sound.preview",
                    [&audio](const windows::CallContext&, const windows::CallArguments&) -> Result<nlohmann::json> {
                        audio.play_sound();
                        return nlohmann::json(nullptr);
                    });
}

}  // namespace calmora::sound
