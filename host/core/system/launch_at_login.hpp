#pragma once
// Starting Calmora when the user logs in: whether it is registered, and switching that on or off.

#include "shared/result.hpp"

namespace calmora::system {

class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;
    virtual Result<bool> is_enabled() = 0;
    // Afterwards the program is registered; enabling a registered program leaves it registered.
    virtual Status enable() = 0;
    // Afterwards it is not; disabling an unregistered program changes nothing.
    virtual Status disable() = 0;
};

}  // namespace calmora::system
