#include "core/app/commands.hpp"

namespace calmora::app {

void register_host_commands(windows::BridgeRouter& router, std::function<void()> quit,
                            system::IdleTimeSource& idle_time) {
    router.add_sync("quit_app", [quit](const windows::CallContext&, const nlohmann::json&) {
        quit();
        return Result<nlohmann::json>(nullptr);
    });
    router.add_sync("greet",
                    [](const windows::CallContext&, const nlohmann::json& args) -> Result<nlohmann::json> {
                        auto name = windows::text_argument(args, "name");
                        if (!name) return Error{name.error()};
                        return nlohmann::json("Hello, " + *name + "! You've been greeted from C++!");
                    });
    router.add_sync("get_system_idle_time",
                    [&idle_time](const windows::CallContext&, const nlohmann::json&) -> Result<nlohmann::json> {
                        auto milliseconds = idle_time.idle_milliseconds();
                        if (!milliseconds) return Error{milliseconds.error()};
                        return nlohmann::json(*milliseconds < 0 ? 0 : *milliseconds);
                    });
}

}  // namespace calmora::app
