#include "ui/server/web_engine_tuning.hpp"

namespace calmora::ui::web_engine {

void prepare_environment() {
    // The web process starts with a copy of this process's environment.
    g_setenv("JSC_useJIT", "0", FALSE);
}

void configure(WebKitSettings* settings) {
    // Software drawing: no GL context, no compositor thread, no GPU buffers per window.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace calmora::ui::web_engine
