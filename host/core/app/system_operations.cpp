#include "core/app/system_operations.hpp"

#include "protocol/message.hpp"

namespace calmora::app {

using nlohmann::json;
using windows::CallArguments;
using windows::CallContext;

namespace {

Result<json> null_or_error(const Status& status) {
    CALMORA_TRY_STATUS(status);
    return json(nullptr);
}

}  // namespace

void register_system_operations(windows::BridgeRouter& router, system::LaunchAtLogin& launch_at_login,
                                system::LinkOpener& opener) {
    router.add_sync("autostart.isEnabled", [&launch_at_login](const CallContext&, const CallArguments&) -> Result<json> {
        CALMORA_TRY(enabled, launch_at_login.is_enabled());
        return json(enabled);
    });
    router.add_sync("autostart.enable", [&launch_at_login](const CallContext&, const CallArguments&) {
        return null_or_error(launch_at_login.enable());
    });
    router.add_sync("autostart.disable", [&launch_at_login](const CallContext&, const CallArguments&) {
        return null_or_error(launch_at_login.disable());
    });

    router.add(protocol::open_url_operation,
               [&opener](const CallContext&, const CallArguments& args, windows::Reply reply) {
                   auto url = args.text("url");
                   if (!url) return reply(url.error_value());
                   // Starting a named program is more than opening an address; pages never ask it.
                   if (args.has("with"))
                       return reply(Error{"opening an address with a named application is not supported"});
                   opener.open(*url, [reply](Status opened) { reply(null_or_error(opened)); });
               });
}

}  // namespace calmora::app
