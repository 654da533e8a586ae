#pragma once
// Plays rendered PCM: mono 32-bit float samples at `sample_rate`. Each call is one independent
// stream, so sounds that overlap mix. Playing happens off the main thread; `play` returns at once.

#include <functional>
#include <vector>

#include "shared/result.hpp"

namespace calmora::system {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual int sample_rate() const = 0;
    // `done` (optional) is called on the main loop when the stream ended or failed.
    virtual void play(std::vector<float> samples, std::function<void(Status)> done = {}) = 0;
};

}  // namespace calmora::system
