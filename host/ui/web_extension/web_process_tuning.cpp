// Loaded by WebKit into every web process the window server starts (the web context names this
// module's folder): there it stops the allocator's scavenger, as the window server does in its
// own process. It reads nothing from the page and adds nothing to it.

#include <webkit2/webkit-web-extension.h>

#include "ui/web_extension/allocator_scavenger.hpp"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    calmora::ui::allocator_scavenger::suspend_after_settling();
}
