#pragma once
// The colour a view shows before its page has drawn: WebKit's own is white, which on a dark
// desktop flashes between the window appearing and the page's first frame. So a view starts in
// the colour its page's background will have.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace calmora::ui::page_background {

// The view starts in its page's background colour and follows the desktop's light or dark
// choice. A break's page is light on every desktop, so `always_light` keeps it light.
void follow(WebKitWebView* view, bool always_light);

}  // namespace calmora::ui::page_background
