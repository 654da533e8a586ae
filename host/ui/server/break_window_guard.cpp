#include "ui/server/break_window_guard.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gdk/gdkx.h>

#include "core/base/log.hpp"

namespace calmora::ui {
namespace {

// The window manager finishes a minimise (and its unmap) before the window is shown again, so
// the window does not come back only to be minimised by the rest of the same request.
constexpr guint bring_back_delay_ms = 30;
// What else the desktop reports about one escape comes within this time of its undoing.
constexpr gint64 same_escape_us = 500 * 1000;
// A focus that moves from one break window to another passes through "no break window has it".
constexpr guint focus_check_delay_ms = 150;
// A keyboard that could not be taken (the window not yet viewable, a grab of the window manager
// still running) is asked for again this often while the lock runs.
constexpr guint keyboard_retry_ms = 100;
// While its keyboard grab runs, GTK hears of no focus change of an X11 window; the window
// manager's active window still tells whether the break has the focus. It is first looked at
// this long after the keyboard was taken, then whenever it changes.
constexpr guint active_window_check_ms = 250;

// Every guarded window of the process: the keyboard belongs to the set, not to one window.
std::vector<const GtkWindow*>& guarded_windows() {
    static std::vector<const GtkWindow*> windows;
    return windows;
}

guint start_timeout(guint& source, guint delay_ms, GSourceFunc function, gpointer data) {
    if (source == 0) source = g_timeout_add(delay_ms, function, data);
    return source;
}

}  // namespace

BreakWindowGuard::BreakWindowGuard(GtkWindow* window, gint64 keyboard_held_until_us, WindowPlacement& placement,
                                   std::function<void()> escaped)
    : m_window(window),
      m_keyboard_held_until_us(keyboard_held_until_us),
      m_placement(placement),
      m_escaped(std::move(escaped)) {
    guarded_windows().push_back(window);
    GtkWidget* widget = GTK_WIDGET(window);
    // Out of the task bar, the pager and the window switchers, which offer to minimise or
    // switch away from a window; and on X11 no minimise among the actions the window manager
    // offers (its menu, its buttons, _NET_WM_ALLOWED_ACTIONS).
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    auto drop_minimise = +[](GtkWidget* realized, gpointer) {
        if (GdkWindow* surface = gtk_widget_get_window(realized))
            // Listed one by one: window managers (openbox) ignore the "all but" form.
            gdk_window_set_functions(surface, static_cast<GdkWMFunction>(GDK_FUNC_RESIZE | GDK_FUNC_MOVE |
                                                                         GDK_FUNC_MAXIMIZE | GDK_FUNC_CLOSE));
    };
    if (gtk_widget_get_realized(widget)) drop_minimise(widget, nullptr);
    g_signal_connect(widget, "realize", G_CALLBACK(drop_minimise), nullptr);
    gtk_widget_add_events(widget, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);

    g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(widget, "hide", G_CALLBACK(on_hide), this);
    g_signal_connect(widget, "unmap-event", G_CALLBACK(on_unmap), this);
    g_signal_connect(widget, "map-event", G_CALLBACK(on_map), this);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(widget, "visibility-notify-event", G_CALLBACK(on_visibility), this);
    g_signal_connect(widget, "grab-broken-event", G_CALLBACK(on_grab_broken), this);

    const gint64 lock_left_us = m_keyboard_held_until_us - g_get_real_time();
    if (lock_left_us > 0)
        m_lock_end_source = g_timeout_add(
            static_cast<guint>(std::min<gint64>(lock_left_us / 1000 + 1, G_MAXUINT)),
            [](gpointer self) -> gboolean {
                auto* guard = static_cast<BreakWindowGuard*>(self);
                guard->m_lock_end_source = 0;
                guard->lock_ran_out();
                return G_SOURCE_REMOVE;
            },
            this);
}

BreakWindowGuard::~BreakWindowGuard() {
    stop_watching_desktop_focus();
    for (guint source : {m_bring_back_source, m_keyboard_source, m_focus_check_source, m_lock_end_source})
        if (source) g_source_remove(source);
    g_signal_handlers_disconnect_by_data(m_window, this);
    auto& windows = guarded_windows();
    windows.erase(std::remove(windows.begin(), windows.end(), m_window), windows.end());
    if (m_has_keyboard) m_placement.release_keyboard(m_window);
}

bool BreakWindowGuard::keyboard_held() const { return g_get_real_time() < m_keyboard_held_until_us; }

bool BreakWindowGuard::some_break_window_has_keyboard() const {
    for (const GtkWindow* window : guarded_windows())
        if (gtk_window_is_active(const_cast<GtkWindow*>(window))) return true;
    return false;
}

// Whether the window manager's active window is a break window; true where the desktop does not
// tell (Wayland), which also ends the checks there, and while it names none.
bool BreakWindowGuard::desktop_focus_in_break_windows() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* active = gdk_screen_get_active_window(gtk_window_get_screen(m_window));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!active) {
        // While the focus moves the window manager names no window for a moment; only a desktop
        // that never names one ends the checks.
        GdkScreen* screen = gtk_window_get_screen(m_window);
        if (!GDK_IS_X11_SCREEN(screen) ||
            !gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")))
            m_desktop_tells_focus = false;
        return true;
    }
    bool ours = false;
    for (const GtkWindow* window : guarded_windows())
        ours = ours || gtk_widget_get_window(GTK_WIDGET(const_cast<GtkWindow*>(window))) == active;
    g_object_unref(active);
    return ours;
}

void BreakWindowGuard::watch_desktop_focus() {
    if (!m_desktop_tells_focus) return;
    // Taken again after an escape: looked at once more when the window manager has settled.
    if (m_watching_desktop_focus) {
        check_desktop_focus_after(active_window_check_ms);
        return;
    }
    // The window manager announces each new active window on the root window: the check runs
    // when it changes, not on a timer that wakes the break window while nothing happens.
    GdkWindow* root = gdk_screen_get_root_window(gtk_window_get_screen(m_window));
    if (!GDK_IS_X11_WINDOW(root)) return;
    m_watching_desktop_focus = true;
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(root, on_root_event, this);
    // The first look waits for the window manager to finish activating the window just shown.
    check_desktop_focus_after(active_window_check_ms);
}

void BreakWindowGuard::stop_watching_desktop_focus() {
    if (m_active_window_source) g_source_remove(m_active_window_source);
    m_active_window_source = 0;
    if (!m_watching_desktop_focus) return;
    m_watching_desktop_focus = false;
    gdk_window_remove_filter(gdk_screen_get_root_window(gtk_window_get_screen(m_window)), on_root_event, this);
}

void BreakWindowGuard::check_desktop_focus_after(guint delay_ms) {
    start_timeout(
        m_active_window_source, delay_ms,
        [](gpointer self) -> gboolean {
            auto* guard = static_cast<BreakWindowGuard*>(self);
            guard->m_active_window_source = 0;
            if (!guard->keyboard_held() || !guard->m_desktop_tells_focus) {
                guard->stop_watching_desktop_focus();
                return G_SOURCE_REMOVE;
            }
            if (guard->m_has_keyboard && gtk_widget_get_mapped(GTK_WIDGET(guard->m_window)) &&
                !guard->desktop_focus_in_break_windows())
                guard->escape("lost the focus");
            return G_SOURCE_REMOVE;
        },
        this);
}

GdkFilterReturn BreakWindowGuard::on_root_event(GdkXEvent* native, GdkEvent*, gpointer self) {
    auto* guard = static_cast<BreakWindowGuard*>(self);
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == PropertyNotify &&
        event->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(
                                     gtk_widget_get_display(GTK_WIDGET(guard->m_window)), "_NET_ACTIVE_WINDOW"))
        guard->check_desktop_focus_after(0);
    return GDK_FILTER_CONTINUE;
}

void BreakWindowGuard::escape(const char* how) {
    const gint64 now = g_get_monotonic_time();
    if (m_bring_back_source == 0 && now >= m_same_escape_until_us) {
        log::info(std::string("break window ") + how + "; bringing it back");
        m_escaped();
    }
    start_timeout(
        m_bring_back_source, bring_back_delay_ms,
        [](gpointer self) -> gboolean {
            auto* guard = static_cast<BreakWindowGuard*>(self);
            guard->m_bring_back_source = 0;
            guard->bring_back();
            return G_SOURCE_REMOVE;
        },
        this);
}

void BreakWindowGuard::bring_back() {
    gtk_window_deiconify(m_window);
    gtk_widget_show(GTK_WIDGET(m_window));
    gtk_window_present_with_time(m_window, gtk_get_current_event_time());
    if (keyboard_held()) take_keyboard();
    m_same_escape_until_us = g_get_monotonic_time() + same_escape_us;
}

void BreakWindowGuard::take_keyboard() {
    if (!keyboard_held()) return;
    m_has_keyboard = m_placement.hold_keyboard(m_window);
    if (!m_has_keyboard)
        schedule_keyboard_retry();
    else
        watch_desktop_focus();
}

void BreakWindowGuard::schedule_keyboard_retry() {
    start_timeout(
        m_keyboard_source, keyboard_retry_ms,
        [](gpointer self) -> gboolean {
            auto* guard = static_cast<BreakWindowGuard*>(self);
            guard->m_keyboard_source = 0;
            guard->take_keyboard();
            return G_SOURCE_REMOVE;
        },
        this);
}

void BreakWindowGuard::check_keyboard_later() {
    start_timeout(
        m_focus_check_source, focus_check_delay_ms,
        [](gpointer self) -> gboolean {
            auto* guard = static_cast<BreakWindowGuard*>(self);
            guard->m_focus_check_source = 0;
            if (guard->keyboard_held() && !guard->some_break_window_has_keyboard()) guard->escape("lost the keyboard");
            return G_SOURCE_REMOVE;
        },
        this);
}

// Once the break may be skipped, the person may also look elsewhere: the window stays on
// screen but gives the keyboard back.
void BreakWindowGuard::lock_ran_out() {
    stop_watching_desktop_focus();
    if (m_keyboard_source) g_source_remove(m_keyboard_source);
    m_keyboard_source = 0;
    if (m_has_keyboard) m_placement.release_keyboard(m_window);
    m_has_keyboard = false;
}

gboolean BreakWindowGuard::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
        static_cast<BreakWindowGuard*>(self)->escape("was minimised");
    return FALSE;
}

void BreakWindowGuard::on_hide(GtkWidget*, gpointer self) {
    static_cast<BreakWindowGuard*>(self)->escape("was hidden");
}

gboolean BreakWindowGuard::on_unmap(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<BreakWindowGuard*>(self)->escape("was unmapped");
    return FALSE;
}

gboolean BreakWindowGuard::on_map(GtkWidget*, GdkEvent*, gpointer self) {
    auto* guard = static_cast<BreakWindowGuard*>(self);
    // Viewable only once the map has been handled: the keyboard is taken from the main loop.
    if (guard->keyboard_held()) guard->schedule_keyboard_retry();
    return FALSE;
}

gboolean BreakWindowGuard::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    auto* guard = static_cast<BreakWindowGuard*>(self);
    if (guard->keyboard_held()) guard->check_keyboard_later();
    return FALSE;
}

// Break windows may cover one another while monitors come and go; a cover is an escape only
// when the keyboard has left the break windows too.
gboolean BreakWindowGuard::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
    auto* guard = static_cast<BreakWindowGuard*>(self);
    if (event->state == GDK_VISIBILITY_FULLY_OBSCURED && guard->keyboard_held()) guard->check_keyboard_later();
    return FALSE;
}

// Another grab (the window manager's, or the window going unviewable) ended ours. A grab that
// another break window took over holds the keyboard for the set already.
gboolean BreakWindowGuard::on_grab_broken(GtkWidget*, GdkEvent* event, gpointer self) {
    auto* guard = static_cast<BreakWindowGuard*>(self);
    guard->m_has_keyboard = false;
    for (const GtkWindow* window : guarded_windows())
        if (event->grab_broken.grab_window &&
            event->grab_broken.grab_window == gtk_widget_get_window(GTK_WIDGET(const_cast<GtkWindow*>(window))))
            return FALSE;
    if (guard->keyboard_held()) guard->schedule_keyboard_retry();
    return FALSE;
}

}  // namespace calmora::ui
