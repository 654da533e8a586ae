#include "ui/web/page_context.hpp"

#include <string>

#include "core/base/log.hpp"
#include "ui/automation/automation.hpp"
#include "ui/web/app_behaviour.hpp"
#include "ui/web/web_engine_tuning.hpp"
#include "ui/assets/asset_lookup.hpp"
#include "ui/bridge/bridge_text.hpp"

namespace calmora::ui {

PageContext::PageContext(const AssetTable& assets, std::function<WebKitWebView*()> current_view)
    : m_assets(assets), m_current_view(std::move(current_view)) {
    automation::prepare_environment();
    web_engine::prepare_environment();
}

PageContext::~PageContext() {
    release();
    if (m_settings) g_object_unref(m_settings);
}

WebKitSettings* PageContext::settings() {
    if (m_settings) return m_settings;
    m_settings = webkit_settings_new();
    // The inspector only where a developer or a test asks for it: debug and driven builds.
#ifdef NDEBUG
    webkit_settings_set_enable_developer_extras(m_settings, automation::enabled());
#else
    webkit_settings_set_enable_developer_extras(m_settings, TRUE);
#endif
    app_behaviour::configure(m_settings);
    web_engine::configure(m_settings);
    // The page's console goes to standard output only when asked for, like our debug lines.
    webkit_settings_set_enable_write_console_messages_to_stdout(m_settings, g_getenv("CALMORA_DEBUG") != nullptr);
    return m_settings;
}

WebKitWebContext* PageContext::acquire() {
    if (m_context) return m_context;
    m_context = web_engine::new_context();
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    const std::string scheme(page_scheme);
    webkit_web_context_register_uri_scheme(m_context, scheme.c_str(), serve_request, this, nullptr);
    // Secure, so the page may use the APIs that need a secure context (notifications); CORS
    // enabled, so module scripts loaded with `crossorigin` are allowed from our own host.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(m_context, "initialize-notification-permissions", G_CALLBACK(grant_notifications), this);
    automation::allow(m_context, m_current_view);
    return m_context;
}

void PageContext::release() {
    if (!m_context) return;
    g_object_unref(m_context);
    m_context = nullptr;
}

void PageContext::serve_request(WebKitURISchemeRequest* request, gpointer self) {
    const auto* context = static_cast<PageContext*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = get_asset(context->m_assets, path ? path : "");
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto size = static_cast<gint64>(asset->bytes.size());
    auto* owned = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    // The content type as a header too, so that fetch() in the page sees it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Without a user gesture WebKit refuses the permission request and fires nothing, so the page's
// own origin is granted notifications up front.
void PageContext::grant_notifications(WebKitWebContext* context, gpointer) {
    const std::string origin_uri(page_origin);
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri.c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
}

}  // namespace calmora::ui
