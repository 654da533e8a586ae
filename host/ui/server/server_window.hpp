#pragma once
// What the window server needs of any window it holds, whether a web view shows a page in it or
// it is drawn natively.

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "protocol/message.hpp"
#include "shared/result.hpp"

namespace calmora::ui {

class ServerWindow {
public:
    virtual ~ServerWindow() = default;

    virtual protocol::WindowId id() const = 0;
    virtual const std::string& label() const = 0;
    virtual GtkWindow* gtk_window() const = 0;
    virtual bool is_visible() const = 0;
    // Whether a web view shows the window's page; not for a window drawn natively.
    virtual bool shows_page() const { return false; }

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // Moves the top-left corner to (x, y) in physical pixels.
    virtual void move(int x, int y) = 0;
    // Destroys the window; its observer hears of it.
    virtual void destroy() = 0;
    // An event of the core for the window, as the pages receive it.
    virtual void deliver_event(const std::string& event, const nlohmann::json& payload) = 0;
};

// The core's answer to a call a native window made.
using CallAnswer = std::function<void(Result<nlohmann::json>)>;

class NativeWindowObserver {
public:
    virtual ~NativeWindowObserver() = default;
    // The window is gone; the observer may delete it right away.
    virtual void native_window_destroyed(ServerWindow& window) = 0;
    virtual void native_focus_lost(ServerWindow& window) = 0;
    // A held (break) window was minimised, hidden, covered or lost the keyboard and has been put
    // back; once per escape.
    virtual void native_window_escaped(ServerWindow& window) = 0;
    // The window asks the core for an operation, as a page of ours would; `answer` is not called
    // once the window has gone.
    virtual void native_call(ServerWindow& window, std::string op, nlohmann::json args, CallAnswer answer) = 0;
};

}  // namespace calmora::ui
