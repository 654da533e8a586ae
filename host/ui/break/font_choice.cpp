#include "ui/break/font_choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <fontconfig/fontconfig.h>

namespace calmora::ui::font_choice {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

// The generic names fontconfig knows as families of their own; "system-ui" is the desktop's
// interface font, which fontconfig knows as sans-serif.
std::string fontconfig_name(const std::string& family) {
    return same_name(family, "system-ui") ? "sans-serif" : family;
}

}  // namespace

std::vector<std::string> families_of(std::string_view css_list) {
    std::vector<std::string> families;
    std::string current;
    char quote = 0;
    auto finish = [&] {
        const std::string_view name = trimmed(current);
        if (!name.empty()) families.emplace_back(name);
        current.clear();
    };
    for (const char c : css_list) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ',') {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return families;
}

bool is_generic(std::string_view family) {
    static constexpr std::array<std::string_view, 6> generic = {"sans-serif", "serif",   "monospace",
                                                                "cursive",    "fantasy", "system-ui"};
    return std::any_of(generic.begin(), generic.end(),
                       [family](std::string_view name) { return same_name(family, name); });
}

std::optional<std::string> choose(const std::vector<std::string>& families, Lookup lookup) {
    for (const auto& family : families) {
        const Offer offer = lookup(family);
        if (offer.family.empty()) continue;
        if (is_generic(family) || offer.bound_to_name) return offer.family;
    }
    return std::nullopt;
}

namespace {

// fontconfig's best match for a pattern of `family` (none: no family at all), and the pattern as
// the desktop's substitutions left it; the caller destroys both.
std::string best_family(const char* family, FcPattern** substituted) {
    FcPattern* pattern = FcPatternCreate();
    if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string found;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
        found = reinterpret_cast<const char*>(matched);
    if (match) FcPatternDestroy(match);
    if (substituted)
        *substituted = pattern;
    else
        FcPatternDestroy(pattern);
    return found;
}

// Whether the substitutions bound `family` as strongly as the asked name.
bool strongly_bound(FcPattern* pattern, const std::string& family) {
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && same_name(reinterpret_cast<const char*>(value.u.s), family))
            return binding != FcValueBindingWeak;
    return false;
}

}  // namespace

// A name is found when fontconfig offers its own family, a stand-in bound to it, or any family
// other than the one it offers for a name it knows nothing of (the desktop's default face):
// fontconfig's metric aliases reach Arial's stand-ins through Helvetica's, bound weakly.
Offer fontconfig_offer(const std::string& family) {
    static const std::string fallback = best_family(nullptr, nullptr);
    const std::string name = fontconfig_name(family);
    FcPattern* pattern = nullptr;
    Offer offer{best_family(name.c_str(), &pattern), false};
    offer.bound_to_name =
        !offer.family.empty() &&
        (same_name(offer.family, name) || strongly_bound(pattern, offer.family) || !same_name(offer.family, fallback));
    FcPatternDestroy(pattern);
    return offer;
}

std::string css_family(const std::string& family) {
    std::string quoted = "\"";
    for (const char c : family) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string with_chosen_families(std::string_view sheet, Lookup lookup) {
    static constexpr std::string_view property = "font-family:";
    std::string result;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = sheet.find(property, at);
        const std::size_t end = found == std::string_view::npos ? found : sheet.find(';', found);
        if (end == std::string_view::npos) break;
        const std::size_t value = found + property.size();
        result.append(sheet.substr(at, value - at));
        const std::string_view list = sheet.substr(value, end - value);
        if (const auto family = choose(families_of(list), lookup))
            result += " " + css_family(*family);
        else
            result.append(list);
        at = end;
    }
    result.append(sheet.substr(at));
    return result;
}

}  // namespace calmora::ui::font_choice
