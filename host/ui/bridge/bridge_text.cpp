/*
 * Turns call args, events and addresses into checked values and strings, keeping no state between
 * calls. Text from a page is measured and parsed before it is handed on; text to a page is escaped
 * before it enters a script. The address functions build on one another: judge_navigation asks
 * is_page_address, which compares the result of origin_of_uri with page_origin, the constant that
 * page_uri puts before a path.
 */
#include "ui/bridge/bridge_text.hpp"

#include <glib.h>

#include "protocol/frame.hpp"
#include "protocol/message.hpp"

namespace calmora::ui {
namespace {

// ASCII-only JSON: line and paragraph separators (U+2028, U+2029) and every other non-ASCII
// character become \u escapes, which JavaScript string literals read back unchanged. Broken
// UTF-8 is replaced rather than thrown on.
std::string javascript_string_literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<nlohmann::json> read_call_args(std::string_view text) {
    // Measured before parsing, so an oversized text costs no parse; exactly max_frame_bytes still
    // passes.
    if (text.size() > protocol::max_frame_bytes)
        return Error{"a call's args take " + std::to_string(text.size()) + " bytes, more than the limit of " +
                     std::to_string(protocol::max_frame_bytes)};
    auto args = parse_bounded_json(text, protocol::max_call_args_depth);
    if (!args) return Error{"a call's args must be JSON: " + args.error()};
    return args;
}

std::string event_dispatch_script(std::string_view event_name, const nlohmann::json& payload) {
    // Dumped here and quoted again below: {"a":1} enters the script as "{\"a\":1}", which
    // JSON.parse turns back into the object.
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
    // The copy supplies the terminating zero that a string_view does not promise.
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
