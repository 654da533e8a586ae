#include "ui/server/window_placement.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include "core/base/log.hpp"
#include "ui/server/wayland_globals.hpp"

namespace calmora::ui {

std::unique_ptr<WindowPlacement> make_window_placement(const Displays& displays) {
    if (!GDK_IS_WAYLAND_DISPLAY(displays.display())) return make_x11_placement();
    // The library warns when it finds no layer shell; it is asked only where there is one.
    if (wayland_global_offered(displays.display(), "zwlr_layer_shell_v1") && gtk_layer_is_supported()) {
        log::debug("windows are placed as layer surfaces");
        return make_layer_shell_placement(displays);
    }
    log::debug("the compositor offers no layer shell: it places the windows");
    return make_wayland_placement();
}

}  // namespace calmora::ui
