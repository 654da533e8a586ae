#pragma once
// The connector names of a Wayland desktop's outputs (DP-1, HDMI-A-1, HEADLESS-2), read from
// xdg-output: GTK 3 reports only the model, which two monitors of one kind share.

#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>

struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;

namespace calmora::ui {

class WaylandOutputNames {
public:
    // Nothing on another kind of display, or when the compositor offers no output names.
    static std::unique_ptr<WaylandOutputNames> create(GdkDisplay* display);
    ~WaylandOutputNames();
    WaylandOutputNames(const WaylandOutputNames&) = delete;
    WaylandOutputNames& operator=(const WaylandOutputNames&) = delete;

    // The monitor's connector name, or "" when the compositor does not tell it.
    std::string name_of(GdkMonitor* monitor);
    // The monitor is gone; its output's object may be reused for another.
    void forget(GdkMonitor* monitor);

    // Public only for the protocol's callbacks in the implementation.
    void manager_announced(wl_registry* registry, unsigned name, unsigned version);

private:
    explicit WaylandOutputNames(wl_display* display);

    wl_display* m_display;
    // A queue of our own, so reading the names never dispatches the toolkit's events.
    wl_event_queue* m_queue = nullptr;
    wl_display* m_display_wrapper = nullptr;
    wl_registry* m_registry = nullptr;
    zxdg_output_manager_v1* m_manager = nullptr;
    std::map<wl_output*, std::string> m_names;
};

}  // namespace calmora::ui
