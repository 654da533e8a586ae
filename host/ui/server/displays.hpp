#pragma once
// The monitors as the desktop reports them, named by connector (DP-1, HDMI-A-1, HEADLESS-2: the
// RandR output names on X11, the xdg-output names on Wayland), so that two monitors of one model
// are told apart and a stored choice finds the same monitor again, in either kind of session.
// Reported to the core at start and after every change.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "protocol/message.hpp"
#include "ui/server/wayland_output_names.hpp"

namespace calmora::ui {

// A connected monitor and GDK's object for it, for the desktops that place windows by monitor
// rather than by position. The GDK monitor may be null where GDK does not list it.
struct ConnectedMonitor {
    protocol::Monitor monitor;
    GdkMonitor* gdk_monitor = nullptr;
};

class Displays {
public:
    using ChangeHandler = std::function<void(const std::vector<protocol::Monitor>&)>;

    Displays(GdkDisplay* display, ChangeHandler changed);
    ~Displays();
    Displays(const Displays&) = delete;
    Displays& operator=(const Displays&) = delete;

    GdkDisplay* display() const { return m_display; }
    std::vector<protocol::Monitor> list() const;
    // The monitor of that name as `list` reports it, if connected.
    std::optional<ConnectedMonitor> find(const std::string& name) const;
    // The monitor that holds the point (logical coordinates), else the one nearest to it.
    std::optional<ConnectedMonitor> target_at(int x, int y) const;

private:
    std::string name_of(GdkMonitor* monitor, int index) const;
    std::vector<ConnectedMonitor> targets() const;
    std::vector<ConnectedMonitor> targets_from_gdk() const;
    static GdkFilterReturn on_x_event(GdkXEvent* event, GdkEvent*, gpointer self);
    static void on_monitor_added(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
    static void on_monitor_removed(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
    static void on_monitor_changed(GObject* monitor, GParamSpec* property, gpointer self);
    void watch(GdkMonitor* monitor);
    // Several signals arrive for one change (a new monitor also moves its neighbours); they are
    // reported once, when the main loop is idle again.
    void schedule_report();
    void report();

    GdkDisplay* m_display;
    ChangeHandler m_changed;
    // Null except on Wayland desktops that tell the outputs' names.
    std::unique_ptr<WaylandOutputNames> m_output_names;
    guint m_report_source = 0;
    std::vector<protocol::Monitor> m_last_reported;
    bool m_reported = false;
    // RandR's first event number on X11, or -1 where RandR is not used.
    int m_randr_event_base = -1;
};

}  // namespace calmora::ui
