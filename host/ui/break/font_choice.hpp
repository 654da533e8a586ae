#pragma once
// The family a CSS font list comes to on this desktop, chosen as the web engine that draws our
// pages chooses it, so that a break window draws in the pages' font. GTK hands the whole list to
// fontconfig as one pattern, where a generic name in it ("sans-serif") outranks a named family's
// metric-compatible stand-in: with Arial not installed, the pages draw in Nimbus Sans (Arial's
// stand-in) and GTK would draw in DejaVu Sans. The web engine instead takes the families one at a
// time, and the first that is installed, under its own name or a stand-in that fontconfig binds
// to that name, wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calmora::ui::font_choice {

// The families of a CSS font-family value, unquoted, in order ("'Segoe UI', Arial, sans-serif").
std::vector<std::string> families_of(std::string_view css_list);

// Whether `family` names a generic CSS family, which stands for whatever the desktop sets for it.
bool is_generic(std::string_view family);

// What fontconfig offers for one family: the family of its best match, and whether that family
// is bound to the asked name (the name itself, or a stand-in it is strongly aliased to).
struct Offer {
    std::string family;
    bool bound_to_name;
};
using Lookup = Offer (*)(const std::string& family);

// The first family of `families` that is installed or has a bound stand-in (its offer's family),
// or what the first generic name comes to; none when nothing in the list is found.
std::optional<std::string> choose(const std::vector<std::string>& families, Lookup lookup);

// fontconfig's offer for `family` on this desktop.
Offer fontconfig_offer(const std::string& family);

// The CSS value that names `family` alone ("\"Nimbus Sans\"").
std::string css_family(const std::string& family);

// `sheet` with each font-family list replaced by the one family it comes to; a list of which
// nothing is found stays as it was.
std::string with_chosen_families(std::string_view sheet, Lookup lookup);

}  // namespace calmora::ui::font_choice
