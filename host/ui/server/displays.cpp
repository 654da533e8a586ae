#include "ui/server/displays.hpp"

namespace calmora::ui {

Displays::Displays(GdkDisplay* display, ChangeHandler changed) : m_display(display), m_changed(std::move(changed)) {
    g_signal_connect(m_display, "monitor-added", G_CALLBACK(on_monitor_added), this);
    g_signal_connect(m_display, "monitor-removed", G_CALLBACK(on_monitor_removed), this);
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i) watch(gdk_display_get_monitor(m_display, i));
    report();
}

Displays::~Displays() {
    if (m_report_source) g_source_remove(m_report_source);
    g_signal_handlers_disconnect_by_data(m_display, this);
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i)
        g_signal_handlers_disconnect_by_data(gdk_display_get_monitor(m_display, i), this);
}

// On X11 the model is the RandR output name (e.g. "DUMMY0"), which is stable across runs; other
// back ends may have none.
std::string Displays::name_of(GdkMonitor* monitor, int index) {
    const char* model = gdk_monitor_get_model(monitor);
    if (model && *model) return model;
    return "Monitor " + std::to_string(index + 1);
}

std::vector<protocol::Monitor> Displays::list() const {
    std::vector<protocol::Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(m_display, i);
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        monitors.push_back({name_of(monitor, i), geometry.x, geometry.y, geometry.width, geometry.height,
                            static_cast<double>(gdk_monitor_get_scale_factor(monitor)),
                            gdk_monitor_is_primary(monitor) != FALSE});
    }
    return monitors;
}

GdkMonitor* Displays::find(const std::string& name) const {
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(m_display, i);
        if (name_of(monitor, i) == name) return monitor;
    }
    return nullptr;
}

void Displays::on_monitor_added(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
    auto* displays = static_cast<Displays*>(self);
    displays->watch(monitor);
    displays->schedule_report();
}

void Displays::on_monitor_removed(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
    g_signal_handlers_disconnect_by_data(monitor, self);
    static_cast<Displays*>(self)->schedule_report();
}

void Displays::on_monitor_changed(GObject*, GParamSpec*, gpointer self) { static_cast<Displays*>(self)->schedule_report(); }

void Displays::watch(GdkMonitor* monitor) {
    for (const char* property : {"notify::geometry", "notify::scale-factor", "notify::model"})
        g_signal_connect(monitor, property, G_CALLBACK(on_monitor_changed), this);
}

void Displays::schedule_report() {
    if (m_report_source) return;
    m_report_source = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* displays = static_cast<Displays*>(self);
            displays->m_report_source = 0;
            displays->report();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Displays::report() {
    auto monitors = list();
    if (m_reported && monitors == m_last_reported) return;
    m_reported = true;
    m_last_reported = monitors;
    m_changed(m_last_reported);
}

}  // namespace calmora::ui
