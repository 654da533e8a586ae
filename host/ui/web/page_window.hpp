#pragma once
// One window of the window server: a GtkWindow holding a web view that shows the page, with its
// own content manager, so a page's call tells which window made it.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "protocol/message.hpp"
#include "shared/result.hpp"
#include "ui/server/break_window_guard.hpp"
#include "ui/web/compositing.hpp"
#include "ui/web/remembered_size.hpp"
#include "ui/server/server_window.hpp"
#include "ui/server/web_windows.hpp"
#include "ui/server/window_placement.hpp"
#include "ui/assets/asset_table.hpp"

namespace calmora::ui {

struct PageWindowSetup {
    // The embedded page, for the desktop's language's texts; outlives the window.
    const AssetTable& assets;
    protocol::WindowId window_id;
    std::string label;
    protocol::WindowOptions options;
    WebKitWebContext* context;
    WebKitSettings* settings;
    // A live view whose web process the new view shares, or null.
    WebKitWebView* related_view;
    // The monitor that a full-screen window covers, or none for the default placement.
    std::optional<ConnectedMonitor> monitor;
    // Outlives the window.
    WindowPlacement& placement;
    // Called as the PageWindow is deleted, however it goes.
    std::function<void()> deleted = {};
};

class PageWindow final : public ServerWindow {
public:
    // Makes the window and starts loading the page; it is realized but shown only when the
    // options say so.
    static Result<std::unique_ptr<PageWindow>> create(const PageWindowSetup& setup, WebWindowObserver& observer);
    ~PageWindow() override;
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    protocol::WindowId id() const override { return m_id; }
    const std::string& label() const override { return m_label; }
    WebKitWebView* view() const { return m_view; }
    bool shows_page() const override { return true; }
    GtkWindow* gtk_window() const override { return GTK_WINDOW(m_window); }
    bool is_visible() const override;
    // "scheme://host" of the document now shown, "" when there is none.
    std::string origin() const;

    void show() override;
    void hide() override;
    void focus() override;
    // Moves the top-left corner to (x, y) in physical pixels.
    void move(int x, int y) override;
    // Destroys the window; the observer hears of it through `window_destroyed`.
    void destroy() override;
    // Delivers an event to the page. Until the page listens (it makes its first call once its
    // event listeners exist) events are held and then run in the order they came, so no event is
    // lost.
    void deliver_event(const std::string& event, const nlohmann::json& payload) override;

private:
    PageWindow(const PageWindowSetup& setup, WebWindowObserver& observer);
    void build(const PageWindowSetup& setup);
    void disconnect();
    void run_script(const std::string& script);
    void page_listens();
    void page_process_ended(WebKitWebProcessTerminationReason reason);

    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_view_close(WebKitWebView* view, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);

    protocol::WindowId m_id;
    std::string m_label;
    // The page address the window was made with; a crashed page is loaded from it again.
    std::string m_page_uri;
    bool m_closable;
    WebWindowObserver& m_observer;
    WindowPlacement& m_placement;
    Placement m_placement_kind;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    bool m_page_ready = false;
    std::deque<std::string> m_held_events;
    bool m_dropping_events = false;
    std::optional<gint64> m_last_crash_us;
    guint m_close_source = 0;
    // The main window only: its size between runs.
    std::unique_ptr<RememberedSize> m_size;
    // Transparent windows only: tells the page whether its clear pixels will show through.
    std::unique_ptr<CompositingFollower> m_compositing;
    // Break windows only; it goes before the window does, so the window's own end is no escape.
    std::unique_ptr<BreakWindowGuard> m_guard;
    std::function<void()> m_deleted;
};

}  // namespace calmora::ui
