#pragma once
// The model's bridge operations (store.*, settings.*, breaks.*) and the events that follow every
// change to every open page: "settings-changed", "breaks-changed" and "store://change".

#include "core/model/break_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "core/windows/bridge_router.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::model {

// Registers the operations for every window and subscribes to the model's changes. The objects
// must outlive the router and the window service's use of them (they live as long as the app).
void register_model_operations(windows::BridgeRouter& router, StoreService& store, SettingsStore& settings,
                               BreakStore& breaks, windows::WindowService& windows);

}  // namespace calmora::model
