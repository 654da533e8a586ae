#include "ui/assets/page_locale.hpp"

#include <glib.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "ui/assets/asset_lookup.hpp"

namespace calmora::ui {
namespace {

// glibc gives the first weekday as a 1-based index into the week that starts on the day
// _NL_TIME_WEEK_1STDAY names (a date such as 19971130, a Sunday).
int c_library_first_weekday() {
#ifdef _NL_TIME_FIRST_WEEKDAY
    const int index = static_cast<unsigned char>(*nl_langinfo(_NL_TIME_FIRST_WEEKDAY));
    const auto week_start = static_cast<long>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_TIME_WEEK_1STDAY)));
    GDate* date = g_date_new_dmy(static_cast<GDateDay>(week_start % 100),
                                 static_cast<GDateMonth>(week_start / 100 % 100),
                                 static_cast<GDateYear>(week_start / 10000));
    const int start = g_date_valid(date) ? g_date_get_weekday(date) % 7 : 0;  // GLib: 1 Monday … 7 Sunday
    g_date_free(date);
    return index >= 1 && index <= 7 ? (start + index - 1) % 7 : start;
#else
    return 0;
#endif
}

}  // namespace

DesktopLocale desktop_locale() {
    DesktopLocale locale;
    for (const char* const* name = g_get_language_names(); *name; ++name) locale.languages.emplace_back(*name);
    const char* time = std::setlocale(LC_TIME, nullptr);
    locale.time_locale = time ? time : "C";
    locale.first_weekday = c_library_first_weekday();
    return locale;
}

std::string page_locale_script(const DesktopLocale& locale, const AssetTable& assets) {
    nlohmann::json catalogue = nullptr;
    for (const auto& language : locale.languages) {
        if (language == "C" || language == "POSIX" || language.find('/') != std::string::npos) continue;
        const std::string key = "/locales/" + language + ".json";
        const AssetEntry* entry = assets.find(key);
        if (!entry) continue;
        const auto bytes = decompress_asset(entry->compressed);
        if (!bytes) continue;
        auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
        if (parsed.is_object()) {
            catalogue = std::move(parsed);
            break;
        }
    }
    const nlohmann::json value = {{"languages", locale.languages},
                                  {"timeLocale", locale.time_locale},
                                  {"firstWeekday", locale.first_weekday},
                                  {"catalogue", std::move(catalogue)}};
    // Replaced characters keep a translation from ending the script early or breaking its line.
    return "window.__CALMORA_LOCALE__ = " + value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ";";
}

}  // namespace calmora::ui
