/*
 * Answers three simple calls with small handlers that keep a copy of quit and a reference to the
 * idle-time source, so that source has to live as long as the router.
 */
#include "core/app/commands.hpp"

namespace calmora::app {

using nlohmann::json;
using windows::CallArguments;
using windows::CallContext;

void register_host_commands(windows::BridgeRouter& router, std::function<void()> quit,
                            system::IdleTimeSource& idle_time) {
    router.add_sync("quit_app", [quit](const CallContext&, const CallArguments&) -> Result<json> {
        quit();
        return json(nullptr);
    });
    router.add_sync("greet", [](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(name, args.text("name"));
        return json("Hello, " + name + "! You've been greeted from C++!");
    });
    router.add_sync("get_system_idle_time", [&idle_time](const CallContext&, const CallArguments&) -> Result<json> {
        CALMORA_TRY(milliseconds, idle_time.idle_milliseconds());
        // A negative reading is answered as 0: -5 gives 0, while 1500 stays 1500.
        return json(milliseconds < 0 ? 0 : milliseconds);
    });
}

}  // namespace calmora::app
