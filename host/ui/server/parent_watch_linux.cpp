/*
 * Waits for the parent through a pidfd in the GLib main loop: the descriptor turns readable when
 * that process exits.
 */
#include "ui/server/parent_watch.hpp"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace calmora::ui {

void when_parent_exits(std::function<void()> gone) {
#ifdef SYS_pidfd_open
    const int parent = static_cast<int>(syscall(SYS_pidfd_open, getppid(), 0));
    // A kernel without pidfd_open ends up here, and `gone` is dropped uncalled.
    if (parent < 0) return;
    g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, parent, G_IO_IN,
        [](gint fd, GIOCondition, gpointer callback) -> gboolean {
            close(fd);
            (*static_cast<std::function<void()>*>(callback))();
            // Removing the source also runs the deleter below.
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(gone)),
        [](gpointer callback) { delete static_cast<std::function<void()>*>(callback); });
#else
    (void)gone;
#endif
}

}  // namespace calmora::ui
