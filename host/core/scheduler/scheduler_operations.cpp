#include "core/scheduler/scheduler_operations.hpp"

namespace calmora::scheduler {

using nlohmann::json;
using windows::CallContext;

void register_scheduler_operations(windows::BridgeRouter& router, Scheduler& scheduler,
                                   windows::WindowService& windows) {
    router.add_sync("scheduler.status",
                    [&scheduler](const CallContext&, const json&) -> Result<json> {
                        return scheduler.status().to_json();
                    });

    router.add_sync("scheduler.pause",
                    [&scheduler](const CallContext&, const json& args) -> Result<json> {
                        std::optional<double> seconds;
                        if (args.is_object()) {
                            if (auto it = args.find("seconds"); it != args.end() && !it->is_null()) {
                                if (!it->is_number())
                                    return Error{std::string("invalid args `seconds`: expected a number, found ") +
                                                 it->type_name()};
                                seconds = it->get<double>();
                            }
                        }
                        scheduler.pause_scheduler(seconds);
                        return scheduler.status().to_json();
                    });

    router.add_sync("scheduler.resume", [&scheduler](const CallContext&, const json&) -> Result<json> {
        scheduler.resume_scheduler();
        return scheduler.status().to_json();
    });

    router.add("scheduler.shutdown",
               [&scheduler](const CallContext&, const json&, windows::Reply reply) {
                   scheduler.shutdown([reply] { reply(json(nullptr)); });
               });

    scheduler.status().changed.subscribe([&windows](const SchedulerStatus& status) {
        windows.emit_to_all("scheduler-status", json{{"status", status.to_json()}});
    });
}

}  // namespace calmora::scheduler
