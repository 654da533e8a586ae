#pragma once
// Keeps a break window on screen while it exists, whatever it shows: a minimise, a hide, an
// unmap or a cover is undone at once and reported as an escape, and until the break's skip lock
// runs out the window also keeps the keyboard (in the way the desktop allows, see
// WindowPlacement::hold_keyboard). Every key then reaches the break window, so Escape and Enter
// still end the break once the page allows it.

#include <functional>

#include <gtk/gtk.h>

#include "ui/server/window_placement.hpp"

namespace calmora::ui {

class BreakWindowGuard {
public:
    // `keyboard_held_until_us`: wall-clock time (g_get_real_time) until which the keyboard is
    // held. `escaped` is called once per escape, after the window has been put back in hand.
    BreakWindowGuard(GtkWindow* window, gint64 keyboard_held_until_us, WindowPlacement& placement,
                     std::function<void()> escaped);
    ~BreakWindowGuard();
    BreakWindowGuard(const BreakWindowGuard&) = delete;
    BreakWindowGuard& operator=(const BreakWindowGuard&) = delete;

private:
    bool keyboard_held() const;
    bool some_break_window_has_keyboard() const;
    bool desktop_focus_in_break_windows();
    void watch_desktop_focus();
    void stop_watching_desktop_focus();
    void check_desktop_focus_after(guint delay_ms);
    void escape(const char* how);
    void bring_back();
    void take_keyboard();
    void schedule_keyboard_retry();
    void check_keyboard_later();
    void lock_ran_out();

    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void on_hide(GtkWidget* widget, gpointer self);
    static gboolean on_unmap(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_visibility(GtkWidget* widget, GdkEventVisibility* event, gpointer self);
    static gboolean on_grab_broken(GtkWidget* widget, GdkEvent* event, gpointer self);
    static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* event, gpointer self);

    GtkWindow* m_window;
    gint64 m_keyboard_held_until_us;
    WindowPlacement& m_placement;
    std::function<void()> m_escaped;
    // Escapes noticed up to this monotonic time belong to the one just undone: a minimise comes
    // as a state change, an unmap and a focus loss, and is one escape.
    gint64 m_same_escape_until_us = 0;
    bool m_has_keyboard = false;
    guint m_bring_back_source = 0;
    guint m_keyboard_source = 0;
    guint m_focus_check_source = 0;
    guint m_lock_end_source = 0;
    guint m_active_window_source = 0;
    bool m_watching_desktop_focus = false;
    bool m_desktop_tells_focus = true;
};

}  // namespace calmora::ui
