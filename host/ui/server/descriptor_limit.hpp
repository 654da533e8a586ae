#pragma once
// WebKit takes descriptors by the dozen per window (shared memory, sockets, its helper
// processes' pipes); at a low soft limit a break window comes up blank, with no countdown and
// no Skip. The window server asks for all the system allows.

#include <string>

#include "shared/result.hpp"

namespace calmora::ui {

// Raises the soft limit on open descriptors to the hard limit; gives the limit now in force.
Result<unsigned long long> raise_descriptor_limit();

}  // namespace calmora::ui
