#pragma once
// The monitors as GDK sees them, reported to the core at start and after every change.

#include <functional>
#include <string>
#include <vector>

#include <optional>

#include <gtk/gtk.h>

#include "protocol/message.hpp"

namespace calmora::ui {

class Displays {
public:
    using ChangeHandler = std::function<void(const std::vector<protocol::Monitor>&)>;

    Displays(GdkDisplay* display, ChangeHandler changed);
    ~Displays();
    Displays(const Displays&) = delete;
    Displays& operator=(const Displays&) = delete;

    std::vector<protocol::Monitor> list() const;
    // The monitor of that name as `list` reports it, if connected.
    std::optional<protocol::Monitor> find(const std::string& name) const;

private:
    static std::string name_of(GdkMonitor* monitor, int index);
    std::vector<protocol::Monitor> list_from_gdk() const;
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
    guint m_report_source = 0;
    std::vector<protocol::Monitor> m_last_reported;
    bool m_reported = false;
    // RandR's first event number on X11, or -1 where RandR is not used.
    int m_randr_event_base = -1;
};

}  // namespace calmora::ui
