#include "ui/web/page_window.hpp"

#include "core/base/log.hpp"
#include "ui/assets/asset_table.hpp"
#include "ui/assets/page_locale.hpp"
#include "ui/automation/automation.hpp"
#include "ui/web/app_behaviour.hpp"
#include "ui/bridge/bridge_text.hpp"
#include "ui/bridge/outside_navigation.hpp"
#include "ui/web/gtk_quirks.hpp"
#include "ui/web/page_background.hpp"
#include "ui/server/outside_click.hpp"
#include "ui/server/window_frame.hpp"

namespace calmora::ui {
namespace {

// A page that crashes again this soon after the last crash is not loaded a third time.
constexpr gint64 repeated_crash_window_us = 30 * G_USEC_PER_SEC;

// Events held for a page that never starts listening are dropped from the oldest on, so a
// broken page cannot hold memory without bound. No page of ours waits for anywhere near this.
constexpr std::size_t max_held_events = 1000;

constexpr const char* message_handler_name = "calmora";
constexpr const char* host_marker_script = "window.__CALMORA_HOST__ = true;";

struct CallShape {
    std::string op;
    nlohmann::json args;
};

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "ran out of memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended";
    }
    return "ended";
}

std::string take_string(char* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// A call is an object {op: string, args?: any JSON}; anything else is answered with an error
// before it reaches the core.
Result<CallShape> read_call(JSCValue* value) {
    if (!jsc_value_is_object(value) || jsc_value_is_array(value) || jsc_value_is_function(value))
        return Error{"a call must be an object {op, args}"};
    JSCValue* op = jsc_value_object_get_property(value, "op");
    const bool op_is_string = jsc_value_is_string(op);
    std::string op_text = op_is_string ? take_string(jsc_value_to_string(op)) : "";
    g_object_unref(op);
    if (!op_is_string) return Error{"a call's op must be a string"};

    CallShape call{std::move(op_text), nlohmann::json::object()};
    JSCValue* args = jsc_value_object_get_property(value, "args");
    if (!jsc_value_is_undefined(args)) {
        JSCContext* context = jsc_value_get_context(args);
        std::string text = take_string(jsc_value_to_json(args, 0));
        if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
        auto parsed = read_call_args(text);
        if (!parsed) {
            g_object_unref(args);
            return Error{parsed.error()};
        }
        call.args = std::move(*parsed);
    }
    g_object_unref(args);
    return call;
}

// The page's reply to one call, held until the core answers. Dropped unanswered (the window went
// first), it lets the reply go without a word: there is no page left to hear it.
class PageReply {
public:
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(JSC_CONTEXT(g_object_ref(context))) {}
    ~PageReply() {
        webkit_script_message_reply_unref(m_reply);
        g_object_unref(m_context);
    }
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    void answer(const Result<nlohmann::json>& result) {
        if (!result) {
            webkit_script_message_reply_return_error_message(m_reply, result.error().c_str());
            return;
        }
        const std::string text = result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (JSCValue* value = jsc_value_new_from_json(m_context, text.c_str())) {
            webkit_script_message_reply_return_value(m_reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(m_reply, "the reply is not JSON");
        }
    }

private:
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
};

CallAnswer answer_to_page(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto held = std::make_shared<PageReply>(reply, context);
    return [held](Result<nlohmann::json> result) { held->answer(result); };
}

}  // namespace

Result<std::unique_ptr<PageWindow>> PageWindow::create(const PageWindowSetup& setup, WebWindowObserver& observer) {
    if (!page_uri(setup.options.url)) return Error{"window URL \"" + setup.options.url + "\" is not a page path"};
    std::unique_ptr<PageWindow> window(new PageWindow(setup, observer));
    window->build(setup);
    return window;
}

PageWindow::PageWindow(const PageWindowSetup& setup, WebWindowObserver& observer)
    : m_id(setup.window_id),
      m_label(setup.label),
      m_page_uri(page_uri(setup.options.url).value_or("")),
      m_closable(setup.options.closable),
      m_observer(observer),
      m_placement(setup.placement),
      m_placement_kind(setup.options.placement),
      m_deleted(setup.deleted) {}

void PageWindow::build(const PageWindowSetup& setup) {
    const protocol::WindowOptions& options = setup.options;
    m_window = window_frame::make_toplevel(options);
    GtkWindow* window = GTK_WINDOW(m_window);

    m_content = webkit_user_content_manager_new();
    WebKitUserScript* marker = webkit_user_script_new(host_marker_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, marker);
    webkit_user_script_unref(marker);
    // The desktop's language does not change while the window server runs: one script for all.
    static const std::string locale_script = page_locale_script(desktop_locale(), setup.assets);
    WebKitUserScript* locale = webkit_user_script_new(locale_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, locale);
    webkit_user_script_unref(locale);
    if (const std::string label = automation::label_script(m_label); !label.empty()) {
        WebKitUserScript* script =
            webkit_user_script_new(label.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content, script);
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content, message_handler_name, nullptr);
    g_signal_connect(m_content, "script-message-with-reply-received::calmora", G_CALLBACK(on_script_message), this);

    // A related view shares its web process (and its context), so every window costs one
    // renderer at most.
    const gboolean driven = automation::enabled();
    if (setup.related_view)
        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup.related_view, "settings",
                                              setup.settings, "user-content-manager", m_content,
                                              "is-controlled-by-automation", driven, nullptr));
    else
        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "settings",
                                              setup.settings, "user-content-manager", m_content,
                                              "is-controlled-by-automation", driven, nullptr));
    // Until its page paints, a view shows the page's own background, not white. The full-screen
    // windows are the breaks, whose page is light on every desktop.
    if (options.transparent) {
        quirks::make_transparent(window, m_view);
        m_compositing = std::make_unique<CompositingFollower>(window, m_view, m_content);
    } else
        page_background::follow(m_view, options.placement == protocol::Placement::fullscreen);
    app_behaviour::apply(window, m_view);
    // A panel told of a click outside it tells its page as a lost focus would.
    outside_click::listen(window, [view = m_view] {
        static constexpr char lost_focus[] = "window.dispatchEvent(new FocusEvent('blur'));";
        webkit_web_view_evaluate_javascript(view, lost_focus, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));

    window_frame::place(window, options, setup.monitor, m_placement);
    if (options.remember_size && options.placement == protocol::Placement::ordinary)
        m_size = std::make_unique<RememberedSize>(window, main_window_size_file());

    m_guard = window_frame::guard_if_held(window, options, m_placement, [this] { m_observer.window_escaped(*this); });

    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);

    webkit_web_view_load_uri(m_view, m_page_uri.c_str());
    gtk_widget_realize(m_window);
    window_frame::show_as_asked(window, options);
}

PageWindow::~PageWindow() {
    m_guard.reset();
    m_compositing.reset();
    m_size.reset();
    if (m_close_source) g_source_remove(m_close_source);
    if (m_window) {
        disconnect();
        gtk_widget_destroy(m_window);
    }
    if (m_content) g_object_unref(m_content);
    if (m_deleted) m_deleted();
}

void PageWindow::disconnect() {
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_view) g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_content, this);
    webkit_user_content_manager_unregister_script_message_handler(m_content, message_handler_name);
}

bool PageWindow::is_visible() const { return m_window && gtk_widget_get_visible(m_window); }

std::string PageWindow::origin() const { return origin_of_uri(m_view ? webkit_web_view_get_uri(m_view) : nullptr); }

void PageWindow::show() {
    if (m_window) gtk_widget_show(m_window);
}

void PageWindow::hide() {
    if (m_window) gtk_widget_hide(m_window);
}

void PageWindow::focus() {
    if (m_window) gtk_window_present(GTK_WINDOW(m_window));
}

void PageWindow::move(int x, int y) {
    if (!m_window) return;
    GtkWindow* window = GTK_WINDOW(m_window);
    m_placement.move(window, m_placement_kind, window_frame::physical_to_logical(window, x),
                     window_frame::physical_to_logical(window, y));
}

void PageWindow::destroy() {
    m_guard.reset();
    if (m_window) gtk_widget_destroy(m_window);
}

void PageWindow::deliver_event(const std::string& event, const nlohmann::json& payload) {
    const std::string script = event_dispatch_script(event, payload);

    if (m_page_ready) {
        run_script(script);
        return;
    }
    if (m_held_events.size() == max_held_events) {
        if (!m_dropping_events)
            log::warning("window " + m_label + ": its page does not listen yet; dropping its oldest events");
        m_dropping_events = true;
        m_held_events.pop_front();
    }
    m_held_events.push_back(script);
}

void PageWindow::page_listens() {
    m_page_ready = true;
    m_dropping_events = false;
    while (!m_held_events.empty()) {
        run_script(m_held_events.front());
        m_held_events.pop_front();
    }
}

void PageWindow::page_process_ended(WebKitWebProcessTerminationReason reason) {
    m_page_ready = false;
    const gint64 now = g_get_monotonic_time();
    const bool again = m_last_crash_us && now - *m_last_crash_us < repeated_crash_window_us;
    m_last_crash_us = now;
    const std::string what = "window " + m_label + ": its page's web process " + termination_reason(reason);
    if (!again) {
        log::warning(what + "; loading the page again");
        webkit_web_view_load_uri(m_view, m_page_uri.c_str());
        return;
    }
    // A page that keeps crashing is given up: the window goes, and whoever owns it decides
    // whether it comes back. Destroyed from the main loop, not from inside WebKit's signal.
    log::error(what + " again; closing the window");
    if (!m_close_source)
        m_close_source = g_idle_add(
            [](gpointer self) -> gboolean {
                auto* window = static_cast<PageWindow*>(self);
                window->m_close_source = 0;
                window->destroy();
                return G_SOURCE_REMOVE;
            },
            this);
}

void PageWindow::run_script(const std::string& script) {
    if (!m_view) return;
    webkit_web_view_evaluate_javascript(
        m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value) g_object_unref(value);
            if (error) {
                log::debug(std::string("event script failed: ") + error->message);
                g_error_free(error);
            }
        },
        nullptr);
}

gboolean PageWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<PageWindow*>(self);
    // The core decides what closing means (hide, quit, or nothing); a window that may not close
    // ignores the request altogether.
    if (window->m_closable) window->m_observer.close_requested(*window);
    return TRUE;
}

gboolean PageWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<PageWindow*>(self);
    window->m_observer.focus_lost(*window);
    return FALSE;
}

void PageWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<PageWindow*>(self);
    // Unmapping during the rest of the destruction must not report focus changes, escapes or
    // calls of a window that is already gone.
    window->m_guard.reset();
    window->m_compositing.reset();
    window->m_size.reset();
    window->disconnect();
    window->m_window = nullptr;
    window->m_view = nullptr;
    window->m_observer.window_destroyed(*window);
}

void PageWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new document has no listeners until its scripts have run. The end of the load is no
    // sign that they have: WebKit can report it while the page's module script is still to run.
    if (event == WEBKIT_LOAD_STARTED) static_cast<PageWindow*>(self)->m_page_ready = false;
}

void PageWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    static_cast<PageWindow*>(self)->page_process_ended(reason);
}

// The page (window.close()) or WebDriver asks to close the window: a request like the frame's
// close button, which the core answers.
void PageWindow::on_view_close(WebKitWebView*, gpointer self) {
    auto* window = static_cast<PageWindow*>(self);
    if (window->m_closable) window->m_observer.close_requested(*window);
}

namespace {

// What started a navigation, as far as the way out of the page cares.
OutsideNavigation outside_navigation(WebKitNavigationAction* action, WebKitPolicyDecisionType type) {
    OutsideNavigation navigation;
    navigation.user_gesture = webkit_navigation_action_is_user_gesture(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        navigation.cause = NavigationCause::new_window;
        return navigation;
    }
    switch (webkit_navigation_action_get_navigation_type(action)) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            navigation.cause = NavigationCause::link;
            break;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            navigation.cause = NavigationCause::form;
            break;
        default:
            navigation.cause = NavigationCause::other;
            break;
    }
    return navigation;
}

}  // namespace

// No window ever leaves the embedded page: its own loads go ahead, history and reloads do
// nothing, and an address outside goes to the core when the person's own input led there (a
// link clicked, a window asked for in a click's handler); one that a script, a form, a refresh
// or a frame's load leads to is dropped.
gboolean PageWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* window = static_cast<PageWindow*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    NavigationKind kind = NavigationKind::load;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        kind = NavigationKind::new_window;
    else if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD)
        kind = NavigationKind::back_forward;
    else if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD)
        kind = NavigationKind::reload;

    switch (judge_navigation(address, kind)) {
        case NavigationVerdict::allow:
            webkit_policy_decision_use(decision);
            break;
        case NavigationVerdict::ignore:
            log::debug("window " + window->m_label + ": ignoring a history, reload or new-window navigation to " +
                       address);
            webkit_policy_decision_ignore(decision);
            break;
        case NavigationVerdict::open_outside:
            webkit_policy_decision_ignore(decision);
            if (made_by_the_person(outside_navigation(action, type)))
                window->m_observer.outside_address(*window, window->origin(), address);
            else
                log::warning("window " + window->m_label + ": not opening " + address +
                             " outside: no click or key of the person's led there");
            break;
    }
    return TRUE;
}

gboolean PageWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
    auto* window = static_cast<PageWindow*>(self);
    // The page sets up its event listeners before it asks for anything, so its first call says
    // that it listens; the events held until then go ahead of the call.
    if (!window->m_page_ready) window->page_listens();
    auto call = read_call(value);
    if (!call) {
        log::warning("window " + window->m_label + ": call refused: " + call.error());
        webkit_script_message_reply_return_error_message(reply, call.error().c_str());
        return TRUE;
    }
    window->m_observer.page_call(*window, PageCall{window->origin(), std::move(call->op), std::move(call->args),
                                                   answer_to_page(reply, jsc_value_get_context(value))});
    return TRUE;
}

}  // namespace calmora::ui
