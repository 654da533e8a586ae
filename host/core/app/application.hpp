#pragma once
// The running application: every service of the core, created in start order and wired
// together, and the main loop.

#include <memory>

#include <glib.h>

#include "core/app/context.hpp"
#include "core/system/single_instance.hpp"

namespace calmora::app {

class Application {
public:
    explicit Application(Context context);
    ~Application();

    // Runs the main loop until a quit request; returns the exit code.
    int run();
    // Posts the end of the main loop; the current call is answered first.
    void request_quit();
    // The running instance's answer to a second start: show and focus the main window.
    void on_handover(const system::Handover& handover);
    // The display has gone (the X server or the compositor ended): the store is saved, the
    // window server told to go, and the process ends with 0 at once.
    [[noreturn]] void on_display_lost();

private:
    void tell_still_running();

    struct Services;
    Context m_context;
    GMainLoop* m_loop = nullptr;
    std::unique_ptr<Services> m_services;
    bool m_told_still_running = false;
};

// The whole start: single instance, services, context, main loop. Returns the exit code.
int run(int argc, char** argv);

}  // namespace calmora::app
