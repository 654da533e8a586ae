#pragma once
// A transparent window shows what lies below its clear pixels only where a compositing manager
// runs; elsewhere (X11 with a bare window manager) those pixels come out black. Its page is told
// which it is, so that it can paint every pixel of its window (square corners, no shadow), and
// told again when a compositing manager starts or ends.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace calmora::ui {

// The class that the document's root element carries while nothing composes the screen.
inline constexpr const char* opaque_window_class = "opaque-window";

class CompositingFollower {
public:
    // `content` is the view's content manager; both outlive the follower.
    CompositingFollower(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content);
    ~CompositingFollower();
    CompositingFollower(const CompositingFollower&) = delete;
    CompositingFollower& operator=(const CompositingFollower&) = delete;

private:
    static void on_composited_changed(GdkScreen* screen, gpointer self);
    void follow(bool composited, bool document_shown);

    GdkScreen* m_screen;
    WebKitWebView* m_view;
    WebKitUserContentManager* m_content;
    WebKitUserScript* m_script = nullptr;
};

// A script that puts the root element's class in place (or takes it away), now or, run at the
// start of a document, as soon as the document has a root element.
std::string opaque_window_script(bool composited);

}  // namespace calmora::ui
