#pragma once
// Whether the screen is locked, where the desktop tells.

#include "core/base/signal.hpp"

namespace calmora::system {

class SessionLockMonitor {
public:
    virtual ~SessionLockMonitor() = default;
    // true when the screen locks, false when it unlocks; told on changes only.
    Signal<bool> locked;
};

}  // namespace calmora::system
