#pragma once
// The Linux watches for calls and full-screen work.

#include <memory>

#include "core/system/busy_watch.hpp"

namespace calmora::system {

// Another program recording from a microphone: a PulseAudio (or PipeWire) source output on a
// source that is not a monitor, read through libpulse's introspection and kept current through its
// subscription while watching.
std::unique_ptr<BusyWatch> make_microphone_watch();

// The focused window is full screen: on X11, the window manager's _NET_ACTIVE_WINDOW with
// _NET_WM_STATE_FULLSCREEN; our own windows never count. In a Wayland session (where X11 sees only
// X11 programs) nothing is watched yet.
std::unique_ptr<BusyWatch> make_fullscreen_watch();

}  // namespace calmora::system
