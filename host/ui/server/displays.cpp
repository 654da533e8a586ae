/*
 * Keeps a current picture of the connected monitors and passes it to a handler when it changes.
 * GDK signals, and RandR events on X11, do not report directly: they schedule one idle callback,
 * which builds the list afresh and compares it with the last one reported. Lookups by name or
 * point also query afresh through targets, which chooses between RandR and GDK as the source. The
 * GDK monitor pointers handed out are borrowed, so they should not be kept across a monitor's
 * removal.
 */
#include "ui/server/displays.hpp"

#include <gdk/gdkx.h>
#include <X11/extensions/Xrandr.h>

namespace calmora::ui {

Displays::Displays(GdkDisplay* display, ChangeHandler changed)
    : m_display(display), m_changed(std::move(changed)), m_output_names(WaylandOutputNames::create(display)) {
    g_signal_connect(m_display, "monitor-added", G_CALLBACK(on_monitor_added), this);
    g_signal_connect(m_display, "monitor-removed", G_CALLBACK(on_monitor_removed), this);
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i) watch(gdk_display_get_monitor(m_display, i));
    if (GDK_IS_X11_DISPLAY(m_display)) {
        int error_base = 0;
        if (XRRQueryExtension(gdk_x11_display_get_xdisplay(m_display), &m_randr_event_base, &error_base)) {
            // GDK already selects RandR's notifications on the root window; this only listens.
            gdk_window_add_filter(nullptr, &Displays::on_x_event, this);
        } else {
            // The query may have written to the variable, and -1 is what targets and the
            // destructor test for.
            m_randr_event_base = -1;
        }
    }
    // Runs the change handler before the constructor returns, so the handler cannot count on its
    // owner already holding this object.
    report();
}

Displays::~Displays() {
    // A pending idle callback would otherwise run with a pointer to a destroyed object.
    if (m_report_source) g_source_remove(m_report_source);
    g_signal_handlers_disconnect_by_data(m_display, this);
    if (m_randr_event_base >= 0) gdk_window_remove_filter(nullptr, &Displays::on_x_event, this);
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i)
        g_signal_handlers_disconnect_by_data(gdk_display_get_monitor(m_display, i), this);
}

// On X11 GDK's model is the RandR output name (e.g. "DUMMY0"); on Wayland it is the monitor's
// model, which the output's connector name replaces where the compositor tells it.
std::string Displays::name_of(GdkMonitor* monitor, int index) const {
    if (m_output_names)
        if (std::string connector = m_output_names->name_of(monitor); !connector.empty()) return connector;
    const char* model = gdk_monitor_get_model(monitor);
    if (model && *model) return model;
    // The index counts from 0, so a nameless first monitor becomes "Monitor 1".
    return "Monitor " + std::to_string(index + 1);
}

std::vector<protocol::Monitor> Displays::list() const {
    std::vector<protocol::Monitor> monitors;
    for (auto& target : targets()) monitors.push_back(std::move(target.monitor));
    return monitors;
}

// GDK 3 drops RandR monitors whose output it cannot fully read (the dummy video driver's extra
// outputs, for one), so on X11 the monitors come from RandR itself, as the window manager sees
// them. Elsewhere, and when RandR answers nothing, GDK's list stands.
std::vector<ConnectedMonitor> Displays::targets() const {
    if (m_randr_event_base < 0) return targets_from_gdk();
    Display* xdisplay = gdk_x11_display_get_xdisplay(m_display);
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* infos = XRRGetMonitors(xdisplay, DefaultRootWindow(xdisplay), True, &count);
    if (!infos || count <= 0) {
        if (infos) XRRFreeMonitors(infos);
        return targets_from_gdk();
    }
    // GDK uses one scale for the whole X11 screen, so the first monitor's scale serves for all. At
    // scale 2, a monitor of 3840x2160 at x 3840 is reported as 1920x1080 at x 1920.
    const int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor(m_display, 0));
    std::vector<ConnectedMonitor> monitors;
    for (int i = 0; i < count; ++i) {
        char* atom_name = XGetAtomName(xdisplay, infos[i].name);
        std::string name = atom_name ? atom_name : "Monitor " + std::to_string(i + 1);
        if (atom_name) XFree(atom_name);
        // Logical pixels, as GDK reports them. X11 tells no model here.
        protocol::Monitor monitor{name,
                                  infos[i].x / scale,
                                  infos[i].y / scale,
                                  infos[i].width / scale,
                                  infos[i].height / scale,
                                  static_cast<double>(scale),
                                  infos[i].primary != 0};
        // Matched by the top left corner in logical pixels, and looked up before the monitor is
        // moved from.
        GdkMonitor* gdk_monitor = gdk_display_get_monitor_at_point(m_display, monitor.x, monitor.y);
        monitors.push_back({std::move(monitor), gdk_monitor});
    }
    XRRFreeMonitors(infos);
    return monitors;
}

GdkFilterReturn Displays::on_x_event(GdkXEvent* event, GdkEvent*, gpointer self) {
    auto* displays = static_cast<Displays*>(self);
    const int type = static_cast<XEvent*>(event)->type;
    // RandR's events are numbered from the base the server gave: with a base of 89, these two are
    // 89 and 90.
    if (type == displays->m_randr_event_base + RRScreenChangeNotify || type == displays->m_randr_event_base + RRNotify)
        displays->schedule_report();
    // GDK must still see the event to update its own monitors; the report waits for idle time,
    // after that.
    return GDK_FILTER_CONTINUE;
}

std::vector<ConnectedMonitor> Displays::targets_from_gdk() const {
    std::vector<ConnectedMonitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(m_display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(m_display, i);
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        const char* model = gdk_monitor_get_model(monitor);
        protocol::Monitor reported{name_of(monitor, i),
                                   geometry.x,
                                   geometry.y,
                                   geometry.width,
                                   geometry.height,
                                   static_cast<double>(gdk_monitor_get_scale_factor(monitor)),
                                   gdk_monitor_is_primary(monitor) != FALSE};
        // A model that is only the name again tells nothing more.
        if (model && reported.name != model) reported.model = model;
        monitors.push_back({std::move(reported), monitor});
    }
    return monitors;
}

std::optional<ConnectedMonitor> Displays::find(const std::string& name) const {
    for (auto& target : targets())
        if (target.monitor.name == name) return target;
    return std::nullopt;
}

std::optional<ConnectedMonitor> Displays::target_at(int x, int y) const {
    std::optional<ConnectedMonitor> nearest;
    long long nearest_distance = 0;
    for (auto& target : targets()) {
        const protocol::Monitor& m = target.monitor;
        // Zero inside the monitor, else the pixels to its nearest edge. For x 0 and width 1920 the
        // last column is 1919, so 1919 gives 0, 1920 gives 1 and -5 gives 5.
        const long long dx = x < m.x ? m.x - x : (x >= m.x + m.width ? x - (m.x + m.width - 1) : 0);
        const long long dy = y < m.y ? m.y - y : (y >= m.y + m.height ? y - (m.y + m.height - 1) : 0);
        // The squares order the monitors as the true distances would, without a root; long long
        // holds squares that would overflow an int.
        const long long distance = dx * dx + dy * dy;
        // The strict comparison keeps the first monitor on a tie, as with mirrored monitors that
        // both hold the point. With no monitors the result stays empty.
        if (!nearest || distance < nearest_distance) {
            nearest = target;
            nearest_distance = distance;
        }
    }
    return nearest;
}

void Displays::on_monitor_added(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
    auto* displays = static_cast<Displays*>(self);
    displays->watch(monitor);
    displays->schedule_report();
}

void Displays::on_monitor_removed(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
    // The destructor goes through the monitors still listed, so a removed one has to be
    // disconnected now.
    g_signal_handlers_disconnect_by_data(monitor, self);
    if (auto& names = static_cast<Displays*>(self)->m_output_names) names->forget(monitor);
    static_cast<Displays*>(self)->schedule_report();
}

void Displays::on_monitor_changed(GObject*, GParamSpec*, gpointer self) {
    static_cast<Displays*>(self)->schedule_report();
}

void Displays::watch(GdkMonitor* monitor) {
    // Connected with this as data, which is how the handlers are found again for disconnecting.
    for (const char* property : {"notify::geometry", "notify::scale-factor", "notify::model"})
        g_signal_connect(monitor, property, G_CALLBACK(on_monitor_changed), this);
}

void Displays::schedule_report() {
    if (m_report_source) return;
    m_report_source = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* displays = static_cast<Displays*>(self);
            // Cleared before reporting, so that a change during the report can schedule another
            // and the destructor does not remove a finished source.
            displays->m_report_source = 0;
            displays->report();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Displays::report() {
    auto monitors = list();
    // The flag lets the first report through even with no monitors, when the new list equals the
    // initial empty one.
    if (m_reported && monitors == m_last_reported) return;
    m_reported = true;
    m_last_reported = monitors;
    m_changed(m_last_reported);
}

}  // namespace calmora::ui
