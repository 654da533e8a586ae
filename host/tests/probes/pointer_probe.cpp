// A pointer for the end-to-end tests on Wayland desktops that run without input devices: on a
// wlroots desktop (headless sway) it adds a virtual pointer to the seat, which the desktop's
// programs then see as the seat's pointer; on KWin (started with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1) it sends KWin's fake input. Then it clicks.
//
//   calmora_pointer_probe X Y WIDTH HEIGHT
//
// moves to (X, Y) in a layout WIDTH x HEIGHT pixels large (all outputs together) and clicks the
// left button there. Exit code 1 with the reason when the desktop offers neither way.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    org_kde_kwin_fake_input* fake_input = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        globals->fake_input = static_cast<org_kde_kwin_fake_input*>(
            // Absolute motion came with version 2.
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min<uint32_t>(version, 4)));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// Long enough for the programs to bind the new pointer and to hear of each step.
void settle(wl_display* display, useconds_t us) {
    wl_display_roundtrip(display);
    usleep(us);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const auto number = [](const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); };
    const uint32_t x = number(argv[1]), y = number(argv[2]), width = number(argv[3]), height = number(argv[4]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager && globals.fake_input) {
        org_kde_kwin_fake_input_authenticate(globals.fake_input, "calmora-tests", "clicks for the end-to-end tests");
        org_kde_kwin_fake_input_pointer_motion_absolute(globals.fake_input, wl_fixed_from_int(static_cast<int>(x)),
                                                        wl_fixed_from_int(static_cast<int>(y)));
        settle(display, 300000);
        org_kde_kwin_fake_input_button(globals.fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        settle(display, 100000);
        org_kde_kwin_fake_input_button(globals.fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        settle(display, 300000);
        wl_display_disconnect(display);
        return 0;
    }
    if (!globals.manager) {
        std::fprintf(stderr, "the desktop offers neither virtual pointers nor fake input\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    settle(display, 500000);
    uint32_t time = 1;
    zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    settle(display, 300000);
    zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    settle(display, 100000);
    zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    settle(display, 300000);
    wl_display_disconnect(display);
    return 0;
}
