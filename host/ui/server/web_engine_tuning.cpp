#include "ui/server/web_engine_tuning.hpp"

#include <dlfcn.h>

#include <gtk/gtk.h>

#include "core/base/environment_override.hpp"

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

}  // namespace

bool init_gtk_without_gl(int* argc, char*** argv) {
    start_egl_without_vendors();
    // GTK's X11 backend reads GDK_GL while it starts, and with GL disabled picks its visuals
    // without GLX.
    EnvironmentOverride gtk_without_gl("GDK_GL", "disable");
    return gtk_init_check(argc, argv);
}

void prepare_environment() {
    // The web process starts with a copy of this process's environment.
    g_setenv("JSC_useJIT", "0", FALSE);
}

void configure(WebKitSettings* settings) {
    // Software drawing: no GL context, no compositor thread, no GPU buffers per window.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace calmora::ui::web_engine
