/*
 * Registers bridge operations that pages call by name, each a thin adapter from JSON arguments to
 * a system service and back to a JSON result. Operations added with `add_sync` return their result
 * directly, while opening a link answers later through a reply callback. The handlers keep
 * references to the services passed in, so those must outlive any call the router can still make.
 */
#include "core/app/system_operations.hpp"

#include <glib.h>

#include "core/system/time_zones.hpp"
#include "protocol/message.hpp"

namespace calmora::app {

using nlohmann::json;
using windows::CallArguments;
using windows::CallContext;

namespace {

// Turns a status without a value into a bridge result: success becomes JSON null, and an error is
// passed on as it is.
Result<json> null_or_error(const Status& status) {
    CALMORA_TRY_STATUS(status);
    return json(nullptr);
}

}  // namespace

void register_system_operations(windows::BridgeRouter& router, system::LaunchAtLogin& launch_at_login,
                                system::LinkOpener& opener) {
    router.add_sync("autostart.isEnabled",
                    [&launch_at_login](const CallContext&, const CallArguments&) -> Result<json> {
                        CALMORA_TRY(enabled, launch_at_login.is_enabled());
                        return json(enabled);
                    });
    router.add_sync("autostart.enable", [&launch_at_login](const CallContext&, const CallArguments&) {
        return null_or_error(launch_at_login.enable());
    });
    router.add_sync("autostart.disable", [&launch_at_login](const CallContext&, const CallArguments&) {
        return null_or_error(launch_at_login.disable());
    });

    // The zones for the working hours, each with its distance from UTC as it stands now.
    router.add_sync("timezones.list", [](const CallContext&, const CallArguments&) -> Result<json> {
        // GLib counts microseconds since the Unix epoch, so dividing by 1000 gives milliseconds:
        // 5,000,000 becomes 5,000. Taken once before the loop, so every zone's offset is worked
        // out for the same instant, even if a clock change falls while the list is built.
        const Instant now = g_get_real_time() / 1000;
        json zones = json::array();
        for (const auto& name : system::list_current_timezones()) {
            // A zone whose offset can't be worked out is left out of the list and does not fail
            // the call; with no usable zone the page gets an empty array, not null.
            const auto offset = system::utc_offset_minutes(name, now);
            if (offset) zones.push_back({{"name", name}, {"offsetMinutes", *offset}});
        }
        return zones;
    });

    router.add(protocol::open_url_operation,
               [&opener](const CallContext&, const CallArguments& args, windows::Reply reply) {
                   auto url = args.text("url");
                   // Each path through this handler replies once: here for a missing or unusable
                   // `url`, below for a refused `with`, and otherwise from the opener's callback.
                   // A new early return must reply too, or the page gets no answer.
                   if (!url) return reply(url.error_value());
                   // Starting a named program is more than opening an address; pages never ask it.
                   if (args.has("with"))
                       return reply(Error{"opening an address with a named application is not supported"});
                   // The callback holds its own copy of `reply`, since this handler may have
                   // returned by the time the opener reports its status.
                   opener.open(*url, [reply](Status opened) { reply(null_or_error(opened)); });
               });
}

void register_desktop_reminder_operations(windows::BridgeRouter& router,
                                          system::DesktopBreakReminders& desktop_break_reminders) {
    // Read afresh each time the settings view asks: the person may switch them in between.
    router.add_sync("wellbeing.status",
                    [&desktop_break_reminders](const CallContext&, const CallArguments&) -> Result<json> {
                        return json{{"breakRemindersEnabled", desktop_break_reminders.enabled()}};
                    });
    router.add_sync("wellbeing.openSettings",
                    [&desktop_break_reminders](const CallContext&, const CallArguments&) -> Result<json> {
                        return null_or_error(desktop_break_reminders.open_settings());
                    });
}

}  // namespace calmora::app
