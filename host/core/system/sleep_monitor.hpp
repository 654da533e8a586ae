#pragma once
// The system going to sleep and waking up, where the system tells.

#include "core/base/signal.hpp"

namespace calmora::system {

class SleepMonitor {
public:
    virtual ~SleepMonitor() = default;
    // true just before the system sleeps, false once it has woken.
    Signal<bool> sleeping;
};

}  // namespace calmora::system
