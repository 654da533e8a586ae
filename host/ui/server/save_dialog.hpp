#pragma once
// The desktop's save dialog: the XDG desktop portal's file chooser where a portal runs on the
// session bus (so sandboxed and non-GTK desktops show their own dialog), GTK's own dialog
// otherwise.

#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace calmora::ui {

// Shows a save dialog over `parent` and calls `done` once with the chosen file's path, or with
// nothing when the person cancels or no dialog can be shown.
void choose_save_path(GtkWindow* parent, const std::string& title, const std::string& suggested_name,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace calmora::ui
