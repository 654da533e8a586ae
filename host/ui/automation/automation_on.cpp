// Automation builds: WebDriver may attach where a target address was given.

#include "ui/automation/automation.hpp"

#include <nlohmann/json.hpp>

#include "core/base/log.hpp"

namespace calmora::ui::automation {
namespace {

// WebKit opens its remote inspector on this address when a web context is made; WebDriver's
// `--target` connects to it.
constexpr const char* target_variable = "WEBKIT_INSPECTOR_SERVER";

using ViewSource = std::function<WebKitWebView*()>;

// A new session starts in the window the server names: WebDriver's "new window" is not ours to
// grant, since every window belongs to the core. Tests switch between the windows that exist.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer source) {
    WebKitWebView* view = (*static_cast<ViewSource*>(source))();
    if (!view) log::warning("WebDriver asked for a window while none is open");
    return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer source) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Calmora");
    webkit_application_info_set_version(info, CALMORA_VERSION_MAJOR, CALMORA_VERSION_MINOR, CALMORA_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), source);
    log::info(std::string("WebDriver session ") + webkit_automation_session_get_id(session) + " started");
}

}  // namespace

void prepare_environment() {}

bool enabled() {
    const char* address = g_getenv(target_variable);
    return address && *address;
}

void allow(WebKitWebContext* context, std::function<WebKitWebView*()> current_view) {
    if (!enabled()) return;
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The source lives as long as the context, which outlives its sessions.
    g_signal_connect_data(
        context, "automation-started", G_CALLBACK(on_automation_started), new ViewSource(std::move(current_view)),
        [](gpointer source, GClosure*) { delete static_cast<ViewSource*>(source); }, GConnectFlags{});
}

std::string label_script(const std::string& label) {
    if (!enabled()) return {};
    return "window.__CALMORA_WINDOW_LABEL__ = " + nlohmann::json(label).dump(-1, ' ', true) + ";";
}

}  // namespace calmora::ui::automation
