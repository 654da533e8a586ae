#pragma once
// The core's window service: windows of the window server, keyed by label, as the rest of the
// core sees them. A window exists here from the moment it is created; the window server
// materialises it while it must be on screen. Events for a window are delivered only for the
// life that the create call started, so a window created again under the same label never
// receives the events of its predecessor.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/signal.hpp"
#include "core/windows/page_events.hpp"
#include "protocol/message.hpp"

namespace calmora::windows {

using protocol::Monitor;
using protocol::Placement;
using protocol::WindowOptions;

enum class WindowEventKind { created, destroyed, close_requested, focus_lost, escaped };

// `created`: the window server made the window (a visible one is on screen from then on).
// `destroyed`: the window is gone; `failure` says why when it could never be made.
// `escaped`: a held window was minimised, hidden, covered or lost the keyboard, and the window
// server has put it back.
struct WindowEvent {
    std::string label;
    WindowEventKind kind;
    std::string failure = {};
};

class WindowService {
public:
    virtual ~WindowService() = default;

    // Creates a window (replacing a window of the same label, which is destroyed first).
    virtual void create_window(const std::string& label, const WindowOptions& options) = 0;
    virtual bool exists(const std::string& label) const = 0;
    virtual bool is_visible(const std::string& label) const = 0;
    virtual void show(const std::string& label) = 0;
    virtual void hide(const std::string& label) = 0;
    virtual void focus(const std::string& label) = 0;
    // Moves the window's top-left corner to (x, y) in physical pixels.
    virtual void move(const std::string& label, int x, int y) = 0;
    // Closes and destroys the window; a destroyed event follows. Unknown labels are ignored.
    virtual void close(const std::string& label) = 0;

    // A hint that windows will be needed in a moment: the service may get ready for them.
    virtual void prepare_for_windows() {}

    // Calls `done` with the monitors, in the window server's order, or with nothing when they
    // cannot be listed. It may start the window server and answer once the server has reported.
    virtual void list_monitors(std::function<void(std::optional<std::vector<Monitor>>)> done) = 0;

    // Asks the person for a file to save to, with the desktop's save dialog over the window
    // `parent_label` (shown); `done` gets the chosen path, or nothing when the dialog was
    // cancelled or could not be shown. A path given to `done` comes from the dialog alone.
    virtual void choose_save_path(const std::string& parent_label, const std::string& title,
                                  const std::string& suggested_name,
                                  std::function<void(std::optional<std::string>)> done) {
        (void)parent_label, (void)title, (void)suggested_name;
        done(std::nullopt);
    }

    // Events to pages: to every open window, or to one label.
    virtual void emit_to_all(PageEvent event, const nlohmann::json& payload) = 0;
    virtual void emit_to(const std::string& label, PageEvent event, const nlohmann::json& payload) = 0;

    Signal<const WindowEvent&> window_events;
    Signal<const std::vector<Monitor>&> monitors_changed;
    // Keyboard or pointer input in one of our windows (the last resort for idle time).
    Signal<> input_activity;
};

}  // namespace calmora::windows
