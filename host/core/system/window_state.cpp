/*
 * Turns two protocols' window states, an array of values and a set of flags, into the same
 * WindowState, which is_fullscreen_work then judges.
 */
#include "core/system/window_state.hpp"

#include <algorithm>
#include <cstring>

#include "plasma-window-management-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace calmora::system {

namespace {

constexpr std::size_t max_toplevel_states = 16;

}  // namespace

bool is_fullscreen_work(const WindowState& state) {
    return state.active && state.fullscreen && !state.minimized && !state.own;
}

bool is_own_app_id(std::string_view app_id) { return app_id == CALMORA_APPLICATION_ID; }

// The event carries the full set of states, so one that is missing has ended and the old flags are
// cleared; `own` is not part of it and is kept. Trailing bytes short of a whole value are dropped:
// 10 bytes hold 2 values.
void read_toplevel_states(const void* data, std::size_t size_in_bytes, WindowState& state) {
    const bool own = state.own;
    state = WindowState{};
    state.own = own;
    const std::size_t count = std::min(size_in_bytes / sizeof(std::uint32_t), max_toplevel_states);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        // Copied bytewise, so `data` needs no particular alignment.
        std::memcpy(&value, static_cast<const char*>(data) + i * sizeof value, sizeof value);
        state.active = state.active || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        state.fullscreen = state.fullscreen || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
        state.minimized = state.minimized || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
    }
}

// Sets or clears all three flags and leaves `own` alone.
void read_plasma_flags(std::uint32_t flags, WindowState& state) {
    state.active = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
    state.fullscreen = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN) != 0;
    state.minimized = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED) != 0;
}

}  // namespace calmora::system
