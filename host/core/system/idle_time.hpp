#pragma once
// The time since the last keyboard or pointer input anywhere on the system.

#include <cstdint>

#include "shared/result.hpp"

namespace calmora::system {

class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // Milliseconds since the last input, or an error where the system cannot tell.
    virtual Result<std::int64_t> idle_milliseconds() = 0;
};

}  // namespace calmora::system
