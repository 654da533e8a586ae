#include "ui/web/app_behaviour.hpp"

#include <gdk/gdkkeysyms.h>

namespace calmora::ui::app_behaviour {
namespace {

// The mouse's own back and forward buttons.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
    return is_browser_shortcut(event->keyval, static_cast<GdkModifierType>(event->state)) ? TRUE : FALSE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer) {
    return event->button == back_button || event->button == forward_button ? TRUE : FALSE;
}

// Ctrl with the wheel zooms in browsers; here it does nothing (plain scrolling is untouched).
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
}

// Outside text fields there is no menu at all; inside, only the editing entries remain.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (!is_text_field_action(webkit_context_menu_item_get_stock_action(entry)))
            webkit_context_menu_remove(menu, entry);
    }
    g_list_free(items);
    // Select All stands apart from the clipboard entries, as in every text field.
    const guint count = webkit_context_menu_get_n_items(menu);
    if (count > 1) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        if (webkit_context_menu_item_get_stock_action(last) == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)
            webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), static_cast<gint>(count - 1));
    }
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Zoom can also come from the page's own keys or a touch pad; the level is held at 100 %.
void on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0)
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
}

}  // namespace

void configure(WebKitSettings* settings) {
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
}

void apply(GtkWindow* window, WebKitWebView* view) {
    // The window sees a key before the view it contains.
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_press), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
    // A file dropped on a window would be loaded in place of the page.
    gtk_drag_dest_unset(GTK_WIDGET(view));
}

bool is_browser_shortcut(guint keyval, GdkModifierType state) {
    const auto modifiers = state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    const bool control = (modifiers & GDK_CONTROL_MASK) != 0;
    const bool alt_only = modifiers == GDK_MOD1_MASK;
    switch (keyval) {
        // Reload, history, zoom and stop keys of keyboards that have them.
        case GDK_KEY_Reload:
        case GDK_KEY_Refresh:
        case GDK_KEY_Back:
        case GDK_KEY_Forward:
        case GDK_KEY_ZoomIn:
        case GDK_KEY_ZoomOut:
        case GDK_KEY_Stop:
        case GDK_KEY_HomePage:
        // F5 reloads with or without Ctrl or Shift.
        case GDK_KEY_F5:
            return true;
        case GDK_KEY_r:
        case GDK_KEY_R:
            return control;
        case GDK_KEY_Left:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Left:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Home:
            return alt_only;
        case GDK_KEY_plus:
        case GDK_KEY_minus:
        case GDK_KEY_equal:
        case GDK_KEY_0:
        case GDK_KEY_KP_Add:
        case GDK_KEY_KP_Subtract:
        case GDK_KEY_KP_0:
            return control;
        default:
            return false;
    }
}

bool is_text_field_action(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return true;
        default:
            return false;
    }
}

}  // namespace calmora::ui::app_behaviour
