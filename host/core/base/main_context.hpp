#pragma once
// Handing work from a worker thread back to a main loop.

#include <functional>

#include <glib.h>

namespace calmora {

// Queues `work` to run on `context`'s own thread, at default priority, and wakes that thread.
// An idle source is attached explicitly: g_main_context_invoke from a worker thread would run the
// work right there on the worker whenever the context happens to be free to acquire (as between
// two iterations), and a thread waiting for the work would then never be woken.
void post_to_main_context(GMainContext* context, std::function<void()> work);

}  // namespace calmora
