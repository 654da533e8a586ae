// Builds without automation: nothing can drive or inspect the windows from outside.

#include "ui/automation/automation.hpp"

#include <glib.h>

namespace calmora::ui::automation {

void prepare_environment() {
    // WebKit would open a remote inspector for these, reachable by any local process.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

bool enabled() { return false; }

void allow(WebKitWebContext*, std::function<WebKitWebView*()>) {}

std::string label_script(const std::string&) { return {}; }

}  // namespace calmora::ui::automation
