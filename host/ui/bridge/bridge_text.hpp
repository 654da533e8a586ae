#pragma once
// The texts that cross between a page and the window server, kept apart from WebKit so they
// can be tested alone.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/result.hpp"

namespace calmora::ui {

// The args of a page's call, from the JSON text the page's engine made of them. Text longer
// than a frame may be, or nested deeper than a call may be, is refused here with an error for
// the page, so that it never reaches the core.
Result<nlohmann::json> read_call_args(std::string_view text);

// The script that delivers an event to a page as a "calmora:event" CustomEvent. The name and
// the payload's JSON text enter the script only as string literals, and the payload is rebuilt
// with JSON.parse, so nothing inside them is ever evaluated as code.
std::string event_dispatch_script(std::string_view event_name, const nlohmann::json& payload);

// "scheme://host" (":port" when the URI has one) of a document's URI; "" when there is no URI
// or it names no host (about:blank, data:), so that such a document is granted nothing.
std::string origin_of_uri(const char* uri);

// The full URI a window loads for a page path such as "/?window=tray". Only paths inside the
// page are accepted: text that does not start with "/", "?" or "#" could change the host
// ("@example.org/") and is refused.
std::optional<std::string> page_uri(std::string_view page_path);

// True when `uri` is inside the embedded page (scheme "calmora", host "app").
bool is_page_address(std::string_view uri);

// What a window does with a navigation its page (or the user) starts.
enum class NavigationKind { load, back_forward, reload, new_window };
enum class NavigationVerdict {
    allow,         // a load inside the page
    ignore,        // history and reloads (a window has one page and keeps its state), and pages
                   // opening windows of their own
    open_outside,  // an address outside the page: the core may open it in the desktop's browser
};
NavigationVerdict judge_navigation(std::string_view uri, NavigationKind kind);

inline constexpr std::string_view page_scheme = "calmora";
inline constexpr std::string_view page_origin = "calmora://app";

}  // namespace calmora::ui
