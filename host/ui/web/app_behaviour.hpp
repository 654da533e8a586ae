#pragma once
// Our windows are an application's windows, not a browser's: no reload, history, zoom, file
// drops or browser context menu. The rules are kept here, apart from the window that applies
// them, so they can be read (and tested) in one place.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace calmora::ui::app_behaviour {

// Settings for every view: no swipe navigation, no pages opening windows on their own.
void configure(WebKitSettings* settings);

// Installs the handlers on a window and its view. The handlers need no state of their own.
void apply(GtkWindow* window, WebKitWebView* view);

// True for the keys a browser reloads, navigates or zooms with (F5, Ctrl+R, Alt+Left,
// Ctrl+plus, the keyboard's Back key ...); our windows swallow them before the page sees them.
bool is_browser_shortcut(guint keyval, GdkModifierType state);

// True for the context menu entries a text field keeps: cut, copy, paste, select all.
bool is_text_field_action(WebKitContextMenuAction action);

}  // namespace calmora::ui::app_behaviour
