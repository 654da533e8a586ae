/*
 * Connects page calls to the Scheduler and carries its status back to the pages. The status,
 * pause, resume and postpone handlers act first and then answer with the status as it stands
 * afterwards, so the caller sees the effect of its own call. The handlers hold references, so the
 * Scheduler must outlive their registration in the router.
 */
#include "core/scheduler/scheduler_operations.hpp"

namespace calmora::scheduler {

using nlohmann::json;
using windows::CallArguments;
using windows::CallContext;

void register_scheduler_operations(windows::BridgeRouter& router, Scheduler& scheduler,
                                   windows::WindowService& windows) {
    router.add_sync("scheduler.status", [&scheduler](const CallContext&, const CallArguments&) -> Result<json> {
        return scheduler.status().to_json();
    });

    router.add_sync("scheduler.pause", [&scheduler](const CallContext&, const CallArguments& args) -> Result<json> {
        // A value of 90 sets the expiry 90,000 ms from now; a missing, zero or non-finite one
        // pauses with no expiry.
        CALMORA_TRY(seconds, args.optional_number("seconds"));
        scheduler.pause_scheduler(seconds);
        return scheduler.status().to_json();
    });

    router.add_sync("scheduler.resume", [&scheduler](const CallContext&, const CallArguments&) -> Result<json> {
        scheduler.resume_scheduler();
        return scheduler.status().to_json();
    });

    router.add_sync("scheduler.postpone", [&scheduler](const CallContext&, const CallArguments&) -> Result<json> {
        if (!scheduler.postpone_break()) return Error{"the break on screen cannot be postponed now"};
        return scheduler.status().to_json();
    });

    // Not `add_sync`, because the answer must wait for the callback that shutdown calls last; the
    // callback keeps its own copy of `reply`.
    router.add("scheduler.shutdown", [&scheduler](const CallContext&, const CallArguments&, windows::Reply reply) {
        scheduler.shutdown([reply] { reply(json(nullptr)); });
    });

    // The subscription's id is not kept, so nothing here ends it: `windows` must remain valid for
    // as long as the status can change.
    scheduler.status().changed.subscribe([&windows](const SchedulerStatus& status) {
        windows.emit_to_all(windows::PageEvent::scheduler_status, json{{"status", status.to_json()}});
    });
}

}  // namespace calmora::scheduler
