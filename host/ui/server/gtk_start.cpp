#include "ui/server/gtk_start.hpp"

#include <gtk/gtk.h>

#include "core/base/environment_override.hpp"

namespace calmora::ui {

bool init_gtk_without_gl(int* argc, char*** argv) {
    // GTK's X11 backend reads GDK_GL while it starts, and with GL disabled picks its visuals
    // without GLX.
    EnvironmentOverride gtk_without_gl("GDK_GL", "disable");
    return gtk_init_check(argc, argv);
}

}  // namespace calmora::ui
