#pragma once
// WebDriver support for test builds. A build with CALMORA_AUTOMATION lets WebKit's WebDriver
// (`WebKitWebDriver --target=ADDRESS`) attach to the running window server: the test starts
// `calmora` with WEBKIT_INSPECTOR_SERVER=ADDRESS in its environment, WebKit opens its remote
// inspector on that address, and every window's page becomes a WebDriver window. Other builds
// compile automation_off.cpp instead, which allows none of it.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace calmora::ui::automation {

// Called once before the first web context exists. Builds without automation also drop
// WebKit's remote inspector variables here, so no inspector can reach a release build's pages.
void prepare_environment();

// True when this build may be driven and a WebDriver target address was given.
bool enabled();

// Lets WebDriver start sessions on `context`. A session asks for a browsing context to start in;
// `current_view` answers with one of the windows' views (or null when there is none).
void allow(WebKitWebContext* context, std::function<WebKitWebView*()> current_view);

// Script run at document start in a driven window, so a test can tell the windows apart by the
// label the core gave them; empty when automation is off.
std::string label_script(const std::string& label);

}  // namespace calmora::ui::automation
