/*
 * Keeps a yes-or-no answer, read through busy(), on whether a microphone is being recorded from,
 * over a PulseAudio connection driven by the GLib main loop. Switching the watch on creates a
 * context and starts connecting; the rest happens in callbacks. Once the context is ready, it
 * subscribes to changes and asks for two lists, whose replies fill m_monitors, then m_recording,
 * and finally set m_busy. The callbacks hold a bare pointer to the watch, so they are detached
 * before it goes away.
 */
#include <cstdint>
#include <set>
#include <string>

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include "core/base/log.hpp"
#include "core/system/busy_watch_linux.hpp"
#include "core/system/library_symbols.hpp"

namespace calmora::system {
namespace {

// libpulse and its GLib main loop are loaded when watching first starts, as for sounds: most of
// the day nothing is watched.
struct PulseIntrospection {
    // The types come from the PulseAudio headers, so calls through these pointers are checked like
    // direct ones. decltype does not evaluate its operand, so naming the functions here does not
    // link the library.
    decltype(&pa_glib_mainloop_new) mainloop_new = nullptr;
    decltype(&pa_glib_mainloop_get_api) mainloop_api = nullptr;
    decltype(&pa_glib_mainloop_free) mainloop_free = nullptr;
    decltype(&pa_context_new) context_new = nullptr;
    decltype(&pa_context_set_state_callback) set_state_callback = nullptr;
    decltype(&pa_context_connect) connect = nullptr;
    decltype(&pa_context_get_state) get_state = nullptr;
    decltype(&pa_context_set_subscribe_callback) set_subscribe_callback = nullptr;
    decltype(&pa_context_subscribe) subscribe = nullptr;
    decltype(&pa_context_get_source_info_list) source_list = nullptr;
    decltype(&pa_context_get_source_output_info_list) source_output_list = nullptr;
    decltype(&pa_operation_unref) operation_unref = nullptr;
    decltype(&pa_context_disconnect) disconnect = nullptr;
    decltype(&pa_context_unref) context_unref = nullptr;
    // True only when every pointer above is set; connect() tests this alone before using them.
    bool loaded = false;
};

// The static's initializer runs once, at the first call, and its outcome is kept: after a failed
// load later calls get the same unloaded table without trying again.
const PulseIntrospection& pulse() {
    static PulseIntrospection library = [] {
        PulseIntrospection l;
        void* core = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        void* glib = dlopen("libpulse-mainloop-glib.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!core || !glib) {
            log::debug("libpulse could not be loaded, so no calls are seen");
            return l;
        }
        // The chain stops at the first missing symbol and leaves loaded false, even though earlier
        // pointers are already set.
        l.loaded = resolve_symbol(glib, "pa_glib_mainloop_new", l.mainloop_new) &&
                   resolve_symbol(glib, "pa_glib_mainloop_get_api", l.mainloop_api) &&
                   resolve_symbol(glib, "pa_glib_mainloop_free", l.mainloop_free) &&
                   resolve_symbol(core, "pa_context_new", l.context_new) &&
                   resolve_symbol(core, "pa_context_set_state_callback", l.set_state_callback) &&
                   resolve_symbol(core, "pa_context_connect", l.connect) &&
                   resolve_symbol(core, "pa_context_get_state", l.get_state) &&
                   resolve_symbol(core, "pa_context_set_subscribe_callback", l.set_subscribe_callback) &&
                   resolve_symbol(core, "pa_context_subscribe", l.subscribe) &&
                   resolve_symbol(core, "pa_context_get_source_info_list", l.source_list) &&
                   resolve_symbol(core, "pa_context_get_source_output_info_list", l.source_output_list) &&
                   resolve_symbol(core, "pa_operation_unref", l.operation_unref) &&
                   resolve_symbol(core, "pa_context_disconnect", l.disconnect) &&
                   resolve_symbol(core, "pa_context_unref", l.context_unref);
        return l;
    }();
    return library;
}

// A call: another program records from a real source (not the monitor of an output), uncorked.
// The sources and the recording streams are read when watching starts and again on each change
// the server reports; both lists are read in one pass, sources first, as the server answers in order.
class PulseMicrophoneWatch final : public BusyWatch {
public:
    ~PulseMicrophoneWatch() override { set_watching(false); }

    // m_context tells whether the watch is on, so repeating a request changes nothing. When
    // connect() fails it is null again, and the next request to watch makes a new attempt.
    void set_watching(bool watching) override {
        if (watching && !m_context) connect();
        if (!watching && m_context) disconnect();
    }

    bool busy() const override { return m_busy; }

private:
    void connect() {
        const PulseIntrospection& pa = pulse();
        if (!pa.loaded) return;
        // A null argument means GLib's default main context, so the callbacks run only while that
        // context is being iterated.
        m_mainloop = pa.mainloop_new(nullptr);
        m_context = pa.context_new(pa.mainloop_api(m_mainloop), "Calmora");
        if (!m_context) {
            pa.mainloop_free(m_mainloop);
            m_mainloop = nullptr;
            return;
        }
        pa.set_state_callback(m_context, &PulseMicrophoneWatch::on_state, this);
        // This only starts connecting; on_state hears how it went. The flag keeps the client
        // library from launching a sound server just to be watched.
        if (pa.connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) disconnect();
    }

    void disconnect() {
        const PulseIntrospection& pa = pulse();
        // Detached first, because disconnecting changes the context's state and would otherwise
        // call on_state. The context goes before the main loop, whose API it uses.
        pa.set_state_callback(m_context, nullptr, nullptr);
        pa.set_subscribe_callback(m_context, nullptr, nullptr);
        pa.disconnect(m_context);
        pa.context_unref(m_context);
        pa.mainloop_free(m_mainloop);
        m_context = nullptr;
        m_mainloop = nullptr;
        m_busy = false;
    }

    void read_lists() {
        const PulseIntrospection& pa = pulse();
        m_monitors.clear();
        m_recording = 0;
        // Dropping the operation only gives up our reference; the query goes on and its callback
        // still runs.
        if (pa_operation* operation = pa.source_list(m_context, &PulseMicrophoneWatch::on_source, this))
            pa.operation_unref(operation);
        if (pa_operation* operation = pa.source_output_list(m_context, &PulseMicrophoneWatch::on_output, this))
            pa.operation_unref(operation);
    }

    static void on_state(pa_context* context, void* data) {
        auto* self = static_cast<PulseMicrophoneWatch*>(data);
        const PulseIntrospection& pa = pulse();
        const pa_context_state_t state = pa.get_state(context);
        if (state == PA_CONTEXT_READY) {
            // The subscription is requested before the lists, so a change that comes while they
            // are being read is still reported.
            pa.set_subscribe_callback(context, &PulseMicrophoneWatch::on_change, self);
            const auto mask =
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            if (pa_operation* operation = pa.subscribe(context, mask, nullptr, nullptr)) pa.operation_unref(operation);
            self->read_lists();
        } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            // With the connection gone no further list can correct the answer, so a stale "busy"
            // must not remain.
            self->m_busy = false;
        }
    }

    // The kind of change and the index are ignored, as either list may affect the answer; both are
    // read again.
    static void on_change(pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
        static_cast<PulseMicrophoneWatch*>(data)->read_lists();
    }

    static void on_source(pa_context*, const pa_source_info* info, int end, void* data) {
        auto* self = static_cast<PulseMicrophoneWatch*>(data);
        // A server that lists without end cannot make the set grow without bound.
        if (end || !info || self->m_monitors.size() >= max_sources) return;
        // A real source has no sink to monitor and carries PA_INVALID_INDEX here; only monitors
        // are remembered.
        if (info->monitor_of_sink != PA_INVALID_INDEX) self->m_monitors.insert(info->index);
    }

    // Called once for each stream with end at 0, then once more with end positive and no stream; a
    // negative end reports a failure and leaves m_busy as it was. For example, with source 3 a
    // monitor, uncorked streams on sources 3 and 1 bring a count starting at 0 to 1, and the
    // closing call sets m_busy to true.
    static void on_output(pa_context*, const pa_source_output_info* info, int end, void* data) {
        auto* self = static_cast<PulseMicrophoneWatch*>(data);
        if (end > 0) {
            self->m_busy = self->m_recording > 0;
            return;
        }
        if (end < 0 || !info) return;
        // A corked stream is paused, so it does not count.
        if (!info->corked && self->m_monitors.count(info->source) == 0) ++self->m_recording;
    }

    static constexpr std::size_t max_sources = 1024;

    pa_glib_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    // Indices of the sources that carry an output's sound; on_output looks each stream's source up
    // here.
    std::set<std::uint32_t> m_monitors;
    // Grows while the streams are listed and becomes an answer only at the list's end, so busy()
    // does not see a half-read list.
    int m_recording = 0;
    bool m_busy = false;
};

}  // namespace

std::unique_ptr<BusyWatch> make_microphone_watch() { return std::make_unique<PulseMicrophoneWatch>(); }

}  // namespace calmora::system
