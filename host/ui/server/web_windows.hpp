#pragma once
// The windows that show our page in a web view, as the window server sees them. They live in a
// module beside calmora-ui that links WebKit, loaded when the first of them is asked for: a server
// that shows only break windows, drawn natively, never maps the web engine, whose libraries are
// most of what a web window costs in memory. Nothing here names a WebKit type.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/message.hpp"
#include "shared/result.hpp"
#include "ui/assets/asset_table.hpp"
#include "ui/server/server_window.hpp"
#include "ui/server/window_placement.hpp"

namespace calmora::ui {

// A page's call, checked for shape. `answer` replies to the page; dropped unanswered (its window
// went first), the page hears nothing, as a page that has gone cannot.
struct PageCall {
    std::string origin;
    std::string op;
    nlohmann::json args;
    CallAnswer answer;
};

class WebWindowObserver {
public:
    virtual ~WebWindowObserver() = default;
    // The window is gone; the observer may delete it right away.
    virtual void window_destroyed(ServerWindow& window) = 0;
    virtual void close_requested(ServerWindow& window) = 0;
    virtual void focus_lost(ServerWindow& window) = 0;
    // A held window was minimised, hidden, covered or lost the keyboard and has been put back;
    // once per escape.
    virtual void window_escaped(ServerWindow& window) = 0;
    virtual void page_call(ServerWindow& window, PageCall call) = 0;
    // The page tried to go to an address outside the embedded page; the window stayed where it
    // was, and the address is the core's to open (or refuse) in the name of `origin`, the page's.
    virtual void outside_address(ServerWindow& window, const std::string& origin, const std::string& address) = 0;
};

struct WebWindowSetup {
    protocol::WindowId window_id;
    std::string label;
    protocol::WindowOptions options;
    // The monitor that a full-screen window covers, or none for the default placement.
    std::optional<ConnectedMonitor> monitor;
    // Outlives the window.
    WindowPlacement& placement;
};

class WebWindows {
public:
    virtual ~WebWindows() = default;
    // Makes the window and starts loading its page; it is realized but shown only when the
    // options say so. The window reports to `observer`, which outlives it.
    virtual Result<std::unique_ptr<ServerWindow>> create(const WebWindowSetup& setup, WebWindowObserver& observer) = 0;
    // Lets the web engine's helper processes end; called once no web window is left and none is
    // about to be made. The next window starts them again.
    virtual void release() = 0;
};

// What the module exports under `make_web_windows_symbol`. The object lives until the server
// deletes it; `assets` outlives it.
using MakeWebWindows = WebWindows* (*)(const AssetTable& assets);
inline constexpr char make_web_windows_symbol[] = "calmora_make_web_windows";
// The module's file name, beside calmora-ui in the build folder and in libexec/calmora/ alike.
inline constexpr char web_windows_module_name[] = "libcalmora-web-windows.so";

// Loads the module (once: WebKit cannot be unloaded, so the module stays for the process's life)
// and makes its web windows; the error says why it could not.
Result<std::unique_ptr<WebWindows>> load_web_windows(const AssetTable& assets);

}  // namespace calmora::ui
