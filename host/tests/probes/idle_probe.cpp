// Prints the system idle time in milliseconds as `get_system_idle_time` answers it, for the
// end-to-end tests (which cannot call into a page). Exit code 1 with the error when the system
// cannot tell.
//
//   calmora_idle_probe [SAMPLES [INTERVAL_MS]]
//
// asks SAMPLES times (default 1), one line each, running the main loop for INTERVAL_MS (default
// 1000) in between as the core does, since some sources learn of input from events.
#include <cstdio>
#include <cstdlib>

#include <glib.h>

#include "core/system/idle_time_linux.hpp"

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1;
    const int interval_ms = argc > 2 ? std::atoi(argv[2]) : 1000;
    auto source = calmora::system::make_system_idle_time_source();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    for (int sample = 0; sample < samples; ++sample) {
        if (sample > 0) {
            g_timeout_add(
                static_cast<guint>(interval_ms),
                [](gpointer running) {
                    g_main_loop_quit(static_cast<GMainLoop*>(running));
                    return G_SOURCE_REMOVE;
                },
                loop);
            g_main_loop_run(loop);
        }
        auto idle = source->idle_milliseconds();
        if (!idle) {
            std::fprintf(stderr, "%s\n", idle.error().c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(*idle));
        std::fflush(stdout);
    }
    g_main_loop_unref(loop);
    return 0;
}
