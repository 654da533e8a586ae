#include "core/scheduler/break_notice.hpp"

#include "core/base/log.hpp"

namespace calmora::scheduler {

namespace {

void warn_on_failure(Status status) {
    if (!status) log::warning("[Scheduler] Notification failed " + status.error());
}

}  // namespace

void post_notice(system::Notifier& notifier, const std::string& body) {
    notifier.notify("Calmora", body, warn_on_failure);
}

void post_break_ahead_notice(system::Notifier& notifier, const std::string& name, std::function<void()> snooze) {
    notifier.notify_with_action("Calmora", name + " in 2 minutes.",
                                system::Notifier::Action{"Snooze 5 min", std::move(snooze)}, warn_on_failure);
}

}  // namespace calmora::scheduler
