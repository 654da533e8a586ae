#include "ui/web/web_engine_tuning.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "core/base/environment_override.hpp"
#include "ui/web_extension/allocator_scavenger.hpp"

namespace calmora::ui::web_engine {

namespace {

constexpr int egl_extensions = 0x3055;  // EGL_EXTENSIONS

// libglvnd reads its list of EGL vendors once, at the first EGL call of the process. Made here
// with an empty list, every later EGL call of this process finds no display, and WebKit takes the
// frames from shared memory. EGL comes with WebKit; where it is not libglvnd's, the variable means
// nothing and EGL sets up as before.
void start_egl_without_vendors() {
    EnvironmentOverride no_vendors("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null");
    using QueryString = const char* (*)(void* display, int name);
    if (auto query = reinterpret_cast<QueryString>(dlsym(RTLD_DEFAULT, "eglQueryString")))
        query(nullptr, egl_extensions);
}

// WebKit's memory-pressure monitor reads the process's memory use and cgroup limits every few
// seconds; for pages of a few megabytes, every ten minutes is enough.
constexpr double memory_check_seconds = 600;

// Beside this program, in the build folder and in libexec/calmora/ alike.
std::filesystem::path web_extension_directory() {
    std::error_code error;
    const auto executable = std::filesystem::canonical("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path() / "web-extensions";
}

WebKitMemoryPressureSettings* seldom_memory_checks() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(settings, memory_check_seconds);
    return settings;
}

}  // namespace

void start_without_gl() { start_egl_without_vendors(); }

void prepare_environment() {
    // The web process starts with a copy of this process's environment.
    g_setenv("JSC_useJIT", "0", FALSE);
}

void configure(WebKitSettings* settings) {
    // Software drawing: no GL context, no compositor thread, no GPU buffers per window.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

WebKitWebContext* new_context() {
    allocator_scavenger::suspend_after_settling();
    // The network process reads these once, when it starts: set before the first one does.
    static const bool network_settings_set = [] {
        WebKitMemoryPressureSettings* settings = seldom_memory_checks();
        webkit_website_data_manager_set_memory_pressure_settings(settings);
        webkit_memory_pressure_settings_free(settings);
        return true;
    }();
    (void)network_settings_set;
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitMemoryPressureSettings* settings = seldom_memory_checks();
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                    "memory-pressure-settings", settings, nullptr));
    webkit_memory_pressure_settings_free(settings);
    g_object_unref(data);
    const auto extensions = web_extension_directory();
    if (!extensions.empty()) webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
    return context;
}

}  // namespace calmora::ui::web_engine
