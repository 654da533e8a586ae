/*
 * Decides by its scheme alone whether an address may be opened, looking the parsed scheme up in a
 * fixed list.
 */
#include "core/system/link_opener.hpp"

#include <array>

#include <glib.h>

namespace calmora::system {
namespace {

constexpr std::array<const char*, 4> openable_schemes = {"mailto", "tel", "http", "https"};

}  // namespace

Result<std::string> openable_scheme(const std::string& address) {
    gchar* parsed = g_uri_parse_scheme(address.c_str());
    if (!parsed) return Error{"cannot open \"" + address + "\": it is not an address with a scheme"};
    // Schemes are case-insensitive and the list is in lower case: "HTTPS" becomes "https" and
    // matches.
    gchar* lower = g_ascii_strdown(parsed, -1);
    std::string scheme = lower;
    g_free(lower);
    g_free(parsed);
    for (const char* allowed : openable_schemes)
        if (scheme == allowed) return scheme;
    return Error{"not allowed to open \"" + address + "\": only mailto, tel, http and https addresses are opened"};
}

}  // namespace calmora::system
