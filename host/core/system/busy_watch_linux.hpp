#pragma once
// The Linux watches for calls and full-screen work.

#include <memory>

#include "core/system/busy_watch.hpp"

namespace calmora::system {

// Another program recording from a microphone: a PulseAudio (or PipeWire) source output on a
// source that is not a monitor, read through libpulse's introspection and kept current through its
// subscription while watching.
std::unique_ptr<BusyWatch> make_microphone_watch();

// The focused window is full screen and not one of ours: the watch that fits the session.
std::unique_ptr<BusyWatch> make_fullscreen_watch();

// X11: the window manager's _NET_ACTIVE_WINDOW with _NET_WM_STATE_FULLSCREEN; windows of our
// class do not count.
std::unique_ptr<BusyWatch> make_x11_fullscreen_watch();

// Wayland: a window that is both activated and full screen in the compositor's list of other
// programs' windows, wlroots' foreign toplevels (sway and the other wlroots desktops) or KDE's
// window management (KWin, which offers it only to programs whose installed desktop file asks for
// it); windows with our app_id do not count. GNOME offers an ordinary program no such list (its
// Shell's introspection answers only to allowed callers), so there nothing is ever busy.
std::unique_ptr<BusyWatch> make_wayland_fullscreen_watch();

}  // namespace calmora::system
