#include "ui/server/display_connection.hpp"

#include <cstdlib>

#include <unistd.h>

#include "core/base/log.hpp"

namespace calmora::ui {

void end_quietly_when_the_display_goes(GdkDisplay* display) {
    if (end_quietly_when_the_x11_display_goes(display)) return;
    end_quietly_when_the_wayland_display_goes(display);
}

void end_after_losing_the_display(bool display_still_there) {
    if (!display_still_there) _exit(0);
    log::error("calmora-ui lost its connection to the display");
    // As the toolkit would: the exit handlers let the accessibility bus forget this process.
    std::exit(1);
}

}  // namespace calmora::ui
