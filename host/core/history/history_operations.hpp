#pragma once
// The history's bridge operations, "history.days" and "history.export" (a CSV file saved where
// the person chooses in the save dialog), and the "history-changed" event that tells the
// main window to ask again. Both are for the main window alone.

#include "core/history/history_log.hpp"
#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::history {

// `log` and `windows` must outlive the router.
void register_history_operations(windows::BridgeRouter& router, HistoryLog& log, windows::WindowService& windows);

}  // namespace calmora::history
