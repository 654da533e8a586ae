#include "core/scheduler/break_notice.hpp"

#include "core/base/log.hpp"
#include "core/base/translation.hpp"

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
    // Translators: a notice two minutes before a break; {name} is the break's name.
    notifier.notify_with_action("Calmora", translation::fill(_("{name} in 2 minutes."), "name", name),
                                system::Notifier::Action{_("Snooze 5 min"), std::move(snooze)}, warn_on_failure);
}

}  // namespace calmora::scheduler
