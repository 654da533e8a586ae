#pragma once
// The permission sets, fixed at build time: which windows' pages may call each bridge operation.

#include "core/windows/bridge_router.hpp"

namespace calmora::app {

const windows::PermissionTable& permission_table();

}  // namespace calmora::app
