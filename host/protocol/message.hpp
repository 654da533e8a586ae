#pragma once
// The messages between the core (`calmora`) and the window server (`calmora-ui`). This header is
// the one definition both sides compile; `encode` and `decode_*` are the only way messages are
// made and read, so a field name exists exactly once. Each message's `type` is its name on the
// wire, read by both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/bounded_json.hpp"
#include "shared/result.hpp"

namespace calmora::protocol {

// The core numbers every window it asks for; a label names a window for the pages, a window id
// names one life of it, so an event of a window that has since been replaced under the same label
// can be told apart.
using WindowId = std::int64_t;

// Logical pixels are the desktop's own coordinates, as the monitors are reported; physical pixels
// are the screen's device pixels (a tray icon's click position comes in those). They differ on
// a scaled (HiDPI) desktop.
enum class PositionUnit { logical, physical };

// What kind of window it is, for the desktop to place it by: the window server places each kind
// as its own, never guessing the kind from the other options.
enum class Placement {
    // Framed, where the window manager puts it (the main window).
    ordinary,
    // Covers one monitor, above everything (a break window).
    fullscreen,
    // Opens at a point, above everything, out of the task bar, and goes when it loses the focus
    // (the tray panel).
    panel,
};

struct WindowOptions {
    std::string url;  // path and query inside the page, e.g. "/?window=tray"
    std::string title;
    // The size of the content, in logical pixels.
    std::optional<int> width;
    std::optional<int> height;
    // The window's top-left corner, in `position_unit`; none: the window manager places it.
    std::optional<int> x;
    std::optional<int> y;
    PositionUnit position_unit = PositionUnit::logical;
    Placement placement = Placement::ordinary;
    bool visible = true;
    bool focused = true;
    bool always_on_top = false;
    bool closable = true;
    // False: no frame and no title bar.
    bool decorations = true;
    bool resizable = true;
    // The page's transparent background shows what is below the window (where the screen can
    // compose windows); only what the page paints is seen.
    bool transparent = false;
    // Left out of the task bar, the pager and the window switcher.
    bool skip_taskbar = false;
    // Opens at the size it was last given, in this run or an earlier one (the main window).
    bool remember_size = false;
    // Name of the monitor that a full-screen window should cover; empty: the window service's
    // default placement.
    std::string monitor;
    // A held window (a break): the window server undoes every minimise, hide or cover of it for
    // its whole life, and until this instant (milliseconds since the epoch) also keeps the
    // keyboard in it. Each escape is reported with a WindowEscaped. None: an ordinary window.
    std::optional<std::int64_t> held_until = std::nullopt;

    bool operator==(const WindowOptions&) const = default;
};

struct Monitor {
    // The connector's name (DP-1, HDMI-A-1), the same across runs and session types.
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale_factor = 1.0;
    bool primary = false;
    // The monitor's make or model, for people to tell monitors apart; empty when unknown.
    // `name` is what identifies a monitor.
    std::string model = {};

    bool operator==(const Monitor&) const = default;
};

// The window that exists from the start; the operations granted to the main window alone are
// granted to the window of this label.
inline constexpr const char* main_window_label = "main";
// The break windows' labels: this and the window's number.
inline constexpr const char* break_window_label_prefix = "break_window_";
// The operation that opens an address in the system's handler; the window server asks for it
// itself when a page follows a link.
inline constexpr const char* open_url_operation = "opener.openUrl";

// A page's call {op, args} nests one level above its args. Calls are held to `max_json_depth`
// as a whole, so that whatever a call stores (a record inside the store file's object, a break
// inside its list) reads back within that depth too.
inline constexpr int max_call_args_depth = max_json_depth - 1;

namespace to_server {
struct CreateWindow {
    static constexpr std::string_view type = "create_window";
    WindowId window_id;
    std::string label;
    WindowOptions options;
};
struct ShowWindow {
    static constexpr std::string_view type = "show_window";
    WindowId window_id;
};
struct HideWindow {
    static constexpr std::string_view type = "hide_window";
    WindowId window_id;
};
struct FocusWindow {
    static constexpr std::string_view type = "focus_window";
    WindowId window_id;
};
// Moves the window's top-left corner to (x, y) in physical pixels.
struct MoveWindow {
    static constexpr std::string_view type = "move_window";
    WindowId window_id;
    int x;
    int y;
};
struct CloseWindow {
    static constexpr std::string_view type = "close_window";
    WindowId window_id;
};
// An event for the pages: to the window with `window_id`, or to every window when it is absent.
struct EmitEvent {
    static constexpr std::string_view type = "emit_event";
    std::optional<WindowId> window_id;
    std::string event;
    nlohmann::json payload;
};
// The answer to a page's call: a JSON value, or an error text.
struct ReplyCall {
    static constexpr std::string_view type = "reply_call";
    std::int64_t call_id;
    bool ok;
    nlohmann::json value;
    std::string error;
};
struct Quit {
    static constexpr std::string_view type = "quit";
};
// Asks the person where to save a file, with the desktop's save dialog over the window
// `window_id`; the answer is a SavePathChosen with the same `request_id`.
struct ChooseSavePath {
    static constexpr std::string_view type = "choose_save_path";
    std::int64_t request_id;
    WindowId window_id;
    std::string title;
    std::string suggested_name;
};

using Message = std::variant<CreateWindow, ShowWindow, HideWindow, FocusWindow, MoveWindow, CloseWindow, EmitEvent,
                             ReplyCall, Quit, ChooseSavePath>;
}  // namespace to_server

namespace to_core {
// Sent once at start and again whenever the monitors change.
struct Displays {
    static constexpr std::string_view type = "displays";
    std::vector<Monitor> monitors;
};
struct WindowCreated {
    static constexpr std::string_view type = "window_created";
    WindowId window_id;
};
// The window could not be made; no destroyed event follows for it.
struct WindowFailed {
    static constexpr std::string_view type = "window_failed";
    WindowId window_id;
    std::string error;
};
struct WindowDestroyed {
    static constexpr std::string_view type = "window_destroyed";
    WindowId window_id;
};
struct CloseRequested {
    static constexpr std::string_view type = "close_requested";
    WindowId window_id;
};
struct FocusLost {
    static constexpr std::string_view type = "focus_lost";
    WindowId window_id;
};
// A held window was minimised, hidden, covered or lost the keyboard; the window server has
// already put it back. Sent once per escape.
struct WindowEscaped {
    static constexpr std::string_view type = "window_escaped";
    WindowId window_id;
};
// A page asks for an operation. `origin` is the scheme and host of the calling document, as the
// window server saw it; the core grants nothing to any origin but its own.
struct PageCall {
    static constexpr std::string_view type = "page_call";
    WindowId window_id;
    std::int64_t call_id;
    std::string origin;
    std::string op;
    nlohmann::json args;
};
// Keyboard or pointer input reached one of the server's windows.
struct InputActivity {
    static constexpr std::string_view type = "input_activity";
};
// The file the person chose in the save dialog; no path when the dialog was cancelled or failed.
struct SavePathChosen {
    static constexpr std::string_view type = "save_path_chosen";
    std::int64_t request_id;
    std::optional<std::string> path;
};

using Message = std::variant<Displays, WindowCreated, WindowFailed, WindowDestroyed, CloseRequested, FocusLost,
                             WindowEscaped, PageCall, InputActivity, SavePathChosen>;
}  // namespace to_core

nlohmann::json encode(const to_server::Message& message);
nlohmann::json encode(const to_core::Message& message);
Result<to_server::Message> decode_to_server(const nlohmann::json& message);
Result<to_core::Message> decode_to_core(const nlohmann::json& message);

}  // namespace calmora::protocol
