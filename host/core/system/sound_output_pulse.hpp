#pragma once
// Sound output through PulseAudio's simple API (PipeWire's PulseAudio server serves it too).

#include <functional>
#include <memory>
#include <vector>

#include "core/system/sound_output.hpp"

namespace calmora::system {

// Each `play` opens one playback stream on a thread of its own (connect, write, drain, free), so
// sounds that overlap mix in the server and the main loop never waits for audio. `done` runs on
// the main context of the thread that made the output.
//
// Threads are joined, never detached: a finished one at the next `play`, the rest at
// destruction. A stream still playing then stops writing at its next chunk (a few milliseconds
// of audio) and is dropped without draining, so destruction waits only briefly, and no thread
// touches libpulse after the output, or the program, is gone. Callbacks that have not run by
// then never run.
class PulseSoundOutput final : public SoundOutput {
public:
    static constexpr int rate = 48000;

    PulseSoundOutput();
    ~PulseSoundOutput() override;
    PulseSoundOutput(const PulseSoundOutput&) = delete;
    PulseSoundOutput& operator=(const PulseSoundOutput&) = delete;

    int sample_rate() const override { return rate; }
    void play(std::vector<float> samples, std::function<void(Status)> done = {}) override;

    // State shared with the stream threads and with callbacks waiting on the main context.
    struct Shared;

private:
    struct Stream;
    void join_finished_streams();

    std::shared_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<Stream>> m_streams;
};

}  // namespace calmora::system
