#pragma once
// A window that opens at the size it had when it was last resized, in this run or an earlier
// one, fitted into the work area of the monitor it opens on.

#include <filesystem>
#include <optional>

#include <gtk/gtk.h>

#include "ui/server/window_size_memory.hpp"

namespace calmora::ui {

class RememberedSize {
public:
    // Call before the window is first shown. `file` holds the size between runs.
    RememberedSize(GtkWindow* window, std::filesystem::path file);
    // Writes a size not written yet.
    ~RememberedSize();
    RememberedSize(const RememberedSize&) = delete;
    RememberedSize& operator=(const RememberedSize&) = delete;

private:
    static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
    void write_pending();

    GtkWindow* m_window;
    std::filesystem::path m_file;
    std::optional<WindowSize> m_written;
    std::optional<WindowSize> m_pending;
    guint m_write_source = 0;
};

// Where the main window's size is kept: the user's state folder for Calmora.
std::filesystem::path main_window_size_file();

}  // namespace calmora::ui
