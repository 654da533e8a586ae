#include "ui/web/remembered_size.hpp"

#include <utility>

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

// A resize by dragging sends a configure event for every step; the file is written once the
// drag has stood still this long.
constexpr guint write_delay_ms = 500;
// The least size the page is laid out for.
constexpr WindowSize least_size{640, 480};

// The work area of the monitor the window opens on: the primary one where the desktop names
// one, else the first.
std::optional<WindowSize> work_area(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return WindowSize{area.width, area.height};
}

}  // namespace

std::filesystem::path main_window_size_file() {
    return window_size_file(std::filesystem::path(g_get_user_state_dir()) / CALMORA_APPLICATION_ID);
}

RememberedSize::RememberedSize(GtkWindow* window, std::filesystem::path file)
    : m_window(window), m_file(std::move(file)) {
    if (auto size = load_window_size(m_file)) {
        m_written = size;
        const WindowSize fitted = work_area(window) ? fit_window_size(*size, *work_area(window), least_size) : *size;
        gtk_window_set_default_size(window, fitted.width, fitted.height);
    }
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
}

RememberedSize::~RememberedSize() {
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_write_source) g_source_remove(m_write_source);
    write_pending();
}

gboolean RememberedSize::on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<RememberedSize*>(data);
    // A maximised or full-screen window's size is the desktop's; the size to come back to is
    // the one the person gave it.
    GdkWindow* surface = gtk_widget_get_window(widget);
    const auto state = surface ? gdk_window_get_state(surface) : GdkWindowState(0);
    if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) return FALSE;
    int width = 0, height = 0;
    gtk_window_get_size(self->m_window, &width, &height);
    if (width <= 0 || height <= 0) return FALSE;
    self->m_pending = WindowSize{width, height};
    if (self->m_write_source) g_source_remove(self->m_write_source);
    self->m_write_source = g_timeout_add(
        write_delay_ms,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<RememberedSize*>(data);
            self->m_write_source = 0;
            self->write_pending();
            return G_SOURCE_REMOVE;
        },
        self);
    return FALSE;
}

void RememberedSize::write_pending() {
    if (!m_pending || m_pending == m_written) return;
    if (save_window_size(m_file, *m_pending))
        m_written = m_pending;
    else
        log::warning("the main window's size cannot be kept in " + m_file.string());
    m_pending.reset();
}

}  // namespace calmora::ui
