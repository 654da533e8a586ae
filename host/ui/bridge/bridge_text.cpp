#include "ui/bridge/bridge_text.hpp"

#include <glib.h>

namespace calmora::ui {
namespace {

// ASCII-only JSON: line and paragraph separators (U+2028, U+2029) and every other non-ASCII
// character become \u escapes, which JavaScript string literals read back unchanged. Broken
// UTF-8 is replaced rather than thrown on.
std::string javascript_string_literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string event_dispatch_script(std::string_view event_name, const nlohmann::json& payload) {
    const std::string payload_text = payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "window.dispatchEvent(new CustomEvent(\"calmora:event\",{detail:{name:" +
           javascript_string_literal(event_name) + ",payload:JSON.parse(" + javascript_string_literal(payload_text) +
           ")}}));";
}

std::string origin_of_uri(const char* uri) {
    if (!uri) return {};
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    std::string origin;
    const char* host = g_uri_get_host(parsed);
    if (host && *host) {
        origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
        if (const int port = g_uri_get_port(parsed); port >= 0) origin += ":" + std::to_string(port);
    }
    g_uri_unref(parsed);
    return origin;
}

bool is_page_address(std::string_view uri) {
    const std::string text(uri);
    return origin_of_uri(text.c_str()) == page_origin;
}

NavigationVerdict judge_navigation(std::string_view uri, NavigationKind kind) {
    switch (kind) {
        case NavigationKind::back_forward:
        case NavigationKind::reload:
            return NavigationVerdict::ignore;
        case NavigationKind::new_window:
            return is_page_address(uri) ? NavigationVerdict::ignore : NavigationVerdict::open_outside;
        case NavigationKind::load:
            break;
    }
    return is_page_address(uri) ? NavigationVerdict::allow : NavigationVerdict::open_outside;
}

std::optional<std::string> page_uri(std::string_view page_path) {
    if (page_path.empty()) return std::string(page_origin) + "/";
    const char first = page_path.front();
    if (first != '/' && first != '?' && first != '#') return std::nullopt;
    return std::string(page_origin) + (first == '/' ? "" : "/") + std::string(page_path);
}

}  // namespace calmora::ui
