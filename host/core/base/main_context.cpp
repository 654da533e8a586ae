/*
 * Wraps a callable in a one-shot GLib source that owns it until the source is destroyed.
 */
#include "core/base/main_context.hpp"

namespace calmora {

void post_to_main_context(GMainContext* context, std::function<void()> work) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    // The attached context keeps its own reference, so this drops only the creator's.
    g_source_unref(source);
}

}  // namespace calmora
