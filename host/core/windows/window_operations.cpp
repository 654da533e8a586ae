#include "core/windows/window_operations.hpp"

#include "core/model/records.hpp"

namespace calmora::windows {

nlohmann::json monitor_to_json(const Monitor& monitor) {
    return {{"name", monitor.name},     {"x", monitor.x},
            {"y", monitor.y},           {"width", monitor.width},
            {"height", monitor.height}, {"scaleFactor", monitor.scale_factor},
            {"primary", monitor.primary}, {"model", monitor.model}};
}

void register_window_operations(BridgeRouter& router, WindowService& windows) {
    using nlohmann::json;
    auto own_window = [&router, &windows](const char* op, std::function<void(const std::string&)> action) {
        router.add_sync(op, [&windows, action](const CallContext& context, const json&) -> Result<json> {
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
                    [&windows](const CallContext& context, const json& args) -> Result<json> {
                        auto x = model::read_integer(args, "x");
                        auto y = model::read_integer(args, "y");
                        if (!x || !y) return Error{"invalid args: x and y must be whole numbers"};
                        if (!windows.exists(context.label)) return Error{"window not found: " + context.label};
                        windows.move(context.label, static_cast<int>(*x), static_cast<int>(*y));
                        return json(nullptr);
                    });
    router.add_sync("window.isVisible", [&windows](const CallContext& context, const json&) {
        return Result<json>(json(windows.is_visible(context.label)));
    });
    // The tray panel's "Settings": the main window comes forward in the view it had.
    router.add_sync("window.showMain", [&windows](const CallContext&, const json&) -> Result<json> {
        const std::string main = protocol::main_window_label;
        if (!windows.exists(main)) return Error{"window not found: " + main};
        windows.show(main);
        windows.focus(main);
        return json(nullptr);
    });
    router.add_sync("window.current", [](const CallContext& context, const json&) {
        return Result<json>(json{{"label", context.label}});
    });
    router.add("displays.list", [&windows](const CallContext&, const json&, Reply reply) {
        windows.list_monitors([reply](std::optional<std::vector<Monitor>> monitors) {
            if (!monitors) {
                reply(Error{"the monitors cannot be listed"});
                return;
            }
            json list = json::array();
            for (const auto& monitor : *monitors) list.push_back(monitor_to_json(monitor));
            reply(list);
        });
    });
}

}  // namespace calmora::windows
