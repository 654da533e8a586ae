#pragma once
// The desktop notices of the schedule, titled "Calmora". A notice that cannot be posted is a
// warning and nothing more.

#include <functional>
#include <string>

#include "core/system/notifier.hpp"

namespace calmora::scheduler {

void post_notice(system::Notifier& notifier, const std::string& body);

// "{name} in 2 minutes.", offering to snooze the break.
void post_break_ahead_notice(system::Notifier& notifier, const std::string& name, std::function<void()> snooze);

}  // namespace calmora::scheduler
