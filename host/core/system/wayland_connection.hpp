#pragma once
// What the core's own connections to a Wayland compositor share: whether the session is a Wayland
// one, the compositor's name, and reading its events from the GLib main loop without waiting.

#include <glib-unix.h>

#include <string>

struct wl_display;

namespace calmora::system {

// A Wayland session, as its environment names it: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland".
bool wayland_session();

// The compositor's socket name, as wl_display_connect finds it.
std::string wayland_display_name();

// Reads and handles whatever the compositor has sent, without waiting for more. False when the
// connection is gone.
bool read_wayland_events(wl_display* display);

// Why the connection ended, for the log.
std::string wayland_lost_reason(wl_display* display);

// Calls `on_readable` from the main loop whenever the compositor has sent something or hung up;
// the function reads with read_wayland_events. Answers the GLib source's id.
guint watch_wayland_display(wl_display* display, GUnixFDSourceFunc on_readable, gpointer data);

}  // namespace calmora::system
