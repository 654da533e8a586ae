/*
 * Plays each sound on its own thread through libpulse's blocking simple API. `play` starts the
 * thread and keeps its Stream; the thread writes the samples in chunks and then posts the result
 * to the main context. Threads and queued callbacks share ownership of Shared, so a callback that
 * runs after the output is destroyed still finds `closing` set and does nothing.
 */
#include "core/system/sound_output_pulse.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <glib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include "core/base/main_context.hpp"
#include "core/system/library_symbols.hpp"

namespace calmora::system {

struct PulseSoundOutput::Shared {
    // Takes over the caller's reference instead of adding one; the destructor releases it.
    explicit Shared(GMainContext* main_context) : context(main_context) {}
    ~Shared() { g_main_context_unref(context); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    GMainContext* context;
    // Set when the output is destroyed: threads stop writing, waiting callbacks are dropped.
    std::atomic<bool> closing{false};
};

// Kept on the heap so that the thread's raw pointer to it stays valid when the container moves its
// elements.
struct PulseSoundOutput::Stream {
    std::thread thread;
    std::atomic<bool> finished{false};
};

namespace {

// Small chunks keep a stream responsive to `closing`; a short server-side buffer keeps the time
// that a closing stream still blocks in a write short.
constexpr std::size_t chunk_frames = 960;  // 20 ms at 48 kHz
constexpr std::uint64_t target_buffer_microseconds = 100'000;

// libpulse is loaded with the first sound rather than at start: with the decoders it brings in
// it costs about a megabyte of private memory, and most of the day nothing plays.
struct PulseLibrary {
    decltype(&pa_simple_new) simple_new = nullptr;
    decltype(&pa_simple_write) simple_write = nullptr;
    decltype(&pa_simple_drain) simple_drain = nullptr;
    decltype(&pa_simple_free) simple_free = nullptr;
    decltype(&pa_strerror) strerror = nullptr;
    decltype(&pa_usec_to_bytes) usec_to_bytes = nullptr;
    std::string load_error;
};

constexpr const char* pulse_simple_library = "libpulse-simple.so.0";

// Loaded once, by whichever stream thread comes first; kept for the life of the process.
const PulseLibrary& pulse() {
    static PulseLibrary library;
    static std::once_flag once;
    // Streams starting together wait here for the one that loads. A failure is kept as well: later
    // sounds get the same `load_error` without another attempt.
    std::call_once(once, [] {
        void* handle = dlopen(pulse_simple_library, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            library.load_error = std::string(pulse_simple_library) + " could not be loaded: " + (reason ? reason : "");
            return;
        }
        const bool complete = resolve_symbol(handle, "pa_simple_new", library.simple_new) &&
                              resolve_symbol(handle, "pa_simple_write", library.simple_write) &&
                              resolve_symbol(handle, "pa_simple_drain", library.simple_drain) &&
                              resolve_symbol(handle, "pa_simple_free", library.simple_free) &&
                              resolve_symbol(handle, "pa_strerror", library.strerror) &&
                              resolve_symbol(handle, "pa_usec_to_bytes", library.usec_to_bytes);
        if (!complete) {
            // Some pointers may be resolved already, and `play_stream` tests only `simple_new`, so
            // all of them are cleared.
            library = PulseLibrary{};
            library.load_error = std::string(pulse_simple_library) + " lacks a function this program needs";
        }
    });
    return library;
}

Status play_stream(const std::vector<float>& samples, const std::atomic<bool>& closing) {
    const PulseLibrary& pa = pulse();
    if (!pa.simple_new) return Error{pa.load_error};

    pa_sample_spec sample_format{};
    sample_format.format = PA_SAMPLE_FLOAT32LE;
    sample_format.rate = PulseSoundOutput::rate;
    sample_format.channels = 1;

    pa_buffer_attr attributes{};
    // The all-ones value leaves a field to the server's default; only the target length is chosen
    // here.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // At 48 kHz, mono float takes 4 bytes a frame, so 100 ms is 4800 frames or 19200 bytes: five
    // chunks.
    attributes.tlength = static_cast<std::uint32_t>(pa.usec_to_bytes(target_buffer_microseconds, &sample_format));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);

    int error = 0;
    pa_simple* stream = pa.simple_new(nullptr, "Calmora", PA_STREAM_PLAYBACK, nullptr, "break sound", &sample_format,
                                      nullptr, &attributes, &error);
    if (!stream) return Error{pa.strerror(error)};

    for (std::size_t offset = 0; offset < samples.size(); offset += chunk_frames) {
        // Leaves without draining, so the rest of the sound is cut off.
        if (closing.load()) {
            pa.simple_free(stream);
            return ok_status();
        }
        // The last chunk may be short: 1000 samples go out as 960 and then 40.
        const std::size_t frames = std::min(chunk_frames, samples.size() - offset);
        if (pa.simple_write(stream, samples.data() + offset, frames * sizeof(float), &error) < 0) {
            pa.simple_free(stream);
            return Error{pa.strerror(error)};
        }
    }
    // Blocks until the server has played what it holds; freeing the stream straight after the last
    // write could lose the end of the sound.
    if (pa.simple_drain(stream, &error) < 0) {
        pa.simple_free(stream);
        return Error{pa.strerror(error)};
    }
    pa.simple_free(stream);
    return ok_status();
}

// Queues `done` on the output's main context, unless the output is closing by then.
void deliver(std::shared_ptr<PulseSoundOutput::Shared> shared, std::function<void(Status)> done, Status status) {
    // Read before the capture below moves `shared` away.
    GMainContext* context = shared->context;
    post_to_main_context(context, [shared = std::move(shared), done = std::move(done), status = std::move(status)] {
        if (!shared->closing.load()) done(status);
    });
}

}  // namespace

// Callbacks go to the constructing thread's default context, so construct this on the thread whose
// loop should run them.
PulseSoundOutput::PulseSoundOutput() : m_shared(std::make_shared<Shared>(g_main_context_ref_thread_default())) {}

PulseSoundOutput::~PulseSoundOutput() {
    // Must come before the joins, or each would wait for its sound to play to the end.
    m_shared->closing.store(true);
    for (auto& stream : m_streams) stream->thread.join();
}

void PulseSoundOutput::play(std::vector<float> samples, std::function<void(Status)> done) {
    join_finished_streams();
    auto stream = std::make_unique<Stream>();
    Stream* raw = stream.get();
    raw->thread = std::thread([shared = m_shared, samples = std::move(samples), done = std::move(done), raw]() mutable {
        Status status = play_stream(samples, shared->closing);
        if (done && !shared->closing.load()) deliver(shared, std::move(done), std::move(status));
        // Has to stay the thread's last use of `raw`: once this is set, the Stream may be joined
        // and erased.
        raw->finished.store(true);
    });
    m_streams.push_back(std::move(stream));
}

void PulseSoundOutput::join_finished_streams() {
    // Joins only threads that have reported themselves finished, so `play` does not wait for a
    // sound still running. The join must precede the erase, because destroying a joinable
    // std::thread terminates the process.
    std::erase_if(m_streams, [](const std::unique_ptr<Stream>& stream) {
        if (!stream->finished.load()) return false;
        stream->thread.join();
        return true;
    });
}

}  // namespace calmora::system
