#include "ui/web/compositing.hpp"

#include "core/base/log.hpp"

namespace calmora::ui {

std::string opaque_window_script(bool composited) {
    const std::string toggle = std::string("document.documentElement.classList.toggle('") + opaque_window_class +
                               "', " + (composited ? "false" : "true") + ")";
    // At the start of a document there is no root element yet; it is there by the time the
    // document is parsed, before the page's own (module) scripts run and paint.
    return "(() => { const apply = () => " + toggle +
           "; if (document.documentElement) apply(); "
           "else document.addEventListener('readystatechange', apply, { once: true }); })();";
}

CompositingFollower::CompositingFollower(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content)
    : m_screen(gtk_widget_get_screen(GTK_WIDGET(window))), m_view(view), m_content(content) {
    follow(gdk_screen_is_composited(m_screen), false);
    g_signal_connect(m_screen, "composited-changed", G_CALLBACK(on_composited_changed), this);
}

CompositingFollower::~CompositingFollower() {
    g_signal_handlers_disconnect_by_data(m_screen, this);
    if (m_script) webkit_user_script_unref(m_script);
}

void CompositingFollower::on_composited_changed(GdkScreen* screen, gpointer self) {
    auto* follower = static_cast<CompositingFollower*>(self);
    const bool composited = gdk_screen_is_composited(screen);
    log::info(std::string("the screen is ") + (composited ? "composited now" : "no longer composited"));
    follower->follow(composited, true);
}

void CompositingFollower::follow(bool composited, bool document_shown) {
    const std::string script = opaque_window_script(composited);
    // Every later document (a reload after a crash) starts with the current answer.
    if (m_script) {
        webkit_user_content_manager_remove_script(m_content, m_script);
        webkit_user_script_unref(m_script);
    }
    m_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, m_script);
    if (document_shown)
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
}

}  // namespace calmora::ui
