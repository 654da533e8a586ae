#pragma once
// What a Wayland compositor tells of another program's window, read the same way from each
// protocol that tells it, and when that window is full-screen work.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace calmora::system {

struct WindowState {
    bool active = false;
    bool fullscreen = false;
    bool minimized = false;
    bool own = false;  // one of Calmora's windows
};

// The focused window covers its screen, and is not ours (our break windows are full screen too).
bool is_fullscreen_work(const WindowState& state);

// Whether an app_id names Calmora's window server.
bool is_own_app_id(std::string_view app_id);

// wlroots' foreign toplevel "state" event: an array of 32-bit state values. Values it does not
// know are skipped, and only the first few are read: a toplevel has at most a handful of states.
void read_toplevel_states(const void* data, std::size_t size_in_bytes, WindowState& state);

// KDE's window management "state_changed" event: a set of flags.
void read_plasma_flags(std::uint32_t flags, WindowState& state);

}  // namespace calmora::system
