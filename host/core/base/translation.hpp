#pragma once
// The program's texts in the desktop's language (GLib's gettext, domain "calmora"). Mark a text
// with _("…") where it is shown, N_("…") where it is kept for later, C_("context", "…") where
// the same English words need two translations; list a new file in po/POTFILES.

#include <glib/gi18n.h>

#include <string>

namespace calmora::translation {

// Takes the locale from the environment for everything but numbers (the program reads and
// writes numbers in the C form, whatever the desktop's), and finds the compiled catalogues:
// beside the executable (the build folder), else under ../share/locale.
void start();

// `text` with each "{name}" replaced by `value`: the translated texts keep their placeholders,
// which can move within the sentence.
std::string fill(std::string text, const std::string& name, const std::string& value);

}  // namespace calmora::translation
