/*
 * Binds window and monitor requests from pages to the WindowService, through handlers registered
 * on a BridgeRouter. Most handlers act on the window whose label comes with the call context, so a
 * page names no target; window.showMain goes to the main window instead. Synchronous handlers
 * return their result, while displays.list answers through a callback. The handlers and the
 * monitor subscription keep a reference to the service, so it must outlive every call to them.
 */
#include "core/windows/window_operations.hpp"

#include <limits>

namespace calmora::windows {

namespace {

nlohmann::json monitor_to_json(const Monitor& monitor) {
    return {{"name", monitor.name},       {"x", monitor.x},           {"y", monitor.y},
            {"width", monitor.width},     {"height", monitor.height}, {"scaleFactor", monitor.scale_factor},
            {"primary", monitor.primary}, {"model", monitor.model}};
}

// A coordinate on the desktop, in pixels.
Result<int> pixel_argument(const CallArguments& args, const char* name) {
    // The range is tested on the value as read, before the cast narrows it: 2147483648 is refused
    // as an invalid argument instead of wrapping to a negative coordinate.
    CALMORA_TRY(value, args.integer(name));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return CallArguments::invalid(name, "a whole number of pixels");
    return static_cast<int>(value);
}

nlohmann::json monitors_to_json(const std::vector<Monitor>& monitors) {
    // Starts as an array because a default json value is null: with no monitors the page still
    // gets [].
    nlohmann::json list = nlohmann::json::array();
    for (const auto& monitor : monitors) list.push_back(monitor_to_json(monitor));
    return list;
}

}  // namespace

void register_window_operations(BridgeRouter& router, WindowService& windows) {
    using nlohmann::json;
    // The inner handler copies `action`, since it runs long after this function has returned.
    auto own_window = [&router, &windows](const char* op, std::function<void(const std::string&)> action) {
        router.add_sync(op, [&windows, action](const CallContext& context, const CallArguments&) -> Result<json> {
            if (!windows.exists(context.label)) return Error{"window not found: " + context.label};
            action(context.label);
            return json(nullptr);
        });
    };
    own_window("window.show", [&windows](const std::string& label) { windows.show(label); });
    own_window("window.hide", [&windows](const std::string& label) { windows.hide(label); });
    own_window("window.close", [&windows](const std::string& label) { windows.close(label); });
    own_window("window.setFocus", [&windows](const std::string& label) { windows.focus(label); });

    router.add_sync("window.setPosition",
                    [&windows](const CallContext& context, const CallArguments& args) -> Result<json> {
                        // Both coordinates are read before the window is looked up, so a bad
                        // argument is reported first and nothing moves on half a position.
                        CALMORA_TRY(x, pixel_argument(args, "x"));
                        CALMORA_TRY(y, pixel_argument(args, "y"));
                        if (!windows.exists(context.label)) return Error{"window not found: " + context.label};
                        windows.move(context.label, x, y);
                        return json(nullptr);
                    });
    router.add_sync("window.isVisible", [&windows](const CallContext& context, const CallArguments&) -> Result<json> {
        return json(windows.is_visible(context.label));
    });
    // The tray panel's "Settings": the main window comes forward in the view it had.
    router.add_sync("window.showMain", [&windows](const CallContext&, const CallArguments&) -> Result<json> {
        const std::string main = protocol::main_window_label;
        if (!windows.exists(main)) return Error{"window not found: " + main};
        windows.show(main);
        windows.focus(main);
        return json(nullptr);
    });
    router.add_sync("window.current", [](const CallContext& context, const CallArguments&) -> Result<json> {
        return json{{"label", context.label}};
    });
    // Registered with a Reply because the service may have to start the window server before it
    // can answer.
    router.add("displays.list", [&windows](const CallContext&, const CallArguments&, Reply reply) {
        windows.list_monitors([reply](std::optional<std::vector<Monitor>> monitors) {
            // No value means the listing failed; an empty list is a valid answer and is sent as
            // [].
            if (!monitors) {
                reply(Error{"the monitors cannot be listed"});
                return;
            }
            reply(monitors_to_json(*monitors));
        });
    });

    // A monitor plugged in or taken away while a page shows the list ("Choose Monitor") reaches it.
    windows.monitors_changed.subscribe([&windows](const std::vector<Monitor>& monitors) {
        // The list is wrapped in an object here, whereas displays.list replies with the bare
        // array.
        windows.emit_to_all(PageEvent::displays_changed, json{{"monitors", monitors_to_json(monitors)}});
    });
}

}  // namespace calmora::windows
