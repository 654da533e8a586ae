/*
 * Keeps one callback per window as data on the GtkWindow itself, so no table of windows is needed
 * here.
 */
#include "ui/server/outside_click.hpp"

namespace calmora::ui::outside_click {
namespace {

constexpr char listener_key[] = "calmora-outside-click-listener";

}  // namespace

void listen(GtkWindow* panel, std::function<void()> listener) {
    // Setting the key again makes GObject run the deleter on the listener stored before.
    g_object_set_data_full(G_OBJECT(panel), listener_key, new std::function<void()>(std::move(listener)),
                           [](gpointer held) { delete static_cast<std::function<void()>*>(held); });
}

void tell(GtkWindow* panel) {
    if (auto* listener = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(panel), listener_key)))
        (*listener)();
}

}  // namespace calmora::ui::outside_click
