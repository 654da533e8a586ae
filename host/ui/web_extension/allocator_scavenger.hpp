#pragma once
// WebKit's allocator runs a thread that returns freed memory to the system: after every frame it
// wakes every few milliseconds for a while, which costs a still page more than its drawing. The
// pages we show are small and change little once they have started, so in every process that
// runs WebKit the thread is stopped once a page's start-up garbage has gone back to the system.
// The call is no API of WebKit: it is looked up at run time and skipped where the allocator does
// not offer it.

#include <glib.h>

namespace calmora::ui::allocator_scavenger {

// How long the scavenger keeps running after the process's first page starts: stopped at once,
// the memory a page's start freed stays with the process (about 40 MiB for the main window's
// web process).
inline constexpr guint settle_seconds = 10;

// Suspends the allocator's scavenger in this process `settle_seconds` from the first call on;
// later calls do nothing. Runs on the calling thread's main context.
void suspend_after_settling();

}  // namespace calmora::ui::allocator_scavenger
