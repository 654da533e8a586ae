#include "ui/web_extension/allocator_scavenger.hpp"

#include <dlfcn.h>

namespace calmora::ui::allocator_scavenger {

void suspend_after_settling() {
    // Suspends count up, and each would need its own resume: one per process.
    static bool asked = false;
    if (asked) return;
    asked = true;
    g_timeout_add_seconds(
        settle_seconds,
        [](gpointer) -> gboolean {
            using Suspend = void (*)();
            if (auto call = reinterpret_cast<Suspend>(dlsym(RTLD_DEFAULT, "pas_scavenger_suspend"))) call();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

}  // namespace calmora::ui::allocator_scavenger
