/*
 * Gathers the process's language settings into one value and renders them as a single JavaScript
 * assignment. desktop_locale() queries GLib and the C library, while page_locale_script() works
 * from its arguments alone, looking up and unpacking the catalogue in the table it is given. The
 * weekday arithmetic is kept apart from the C library query, so it depends on nothing but its two
 * numbers.
 */
#include "ui/assets/page_locale.hpp"

#include <glib.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "ui/assets/asset_lookup.hpp"

namespace calmora::ui {
namespace {

int c_library_first_weekday() {
#ifdef __GLIBC__
    const int index = static_cast<unsigned char>(*nl_langinfo(_NL_TIME_FIRST_WEEKDAY));
    // A 32-bit number handed back in the pointer's place (glibc's union of word and string): only
    // the low half is the value.
    const auto week_start =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_TIME_WEEK_1STDAY)));
    return first_weekday_of(index, week_start);
#else
    return 0;
#endif
}

}  // namespace

// For week_start 19971130, a Sunday, and index 2, start is 0 and the result is (0 + 2 - 1) % 7 =
// 1, Monday. 19971201 with index 1 gives Monday too.
int first_weekday_of(int index, std::uint32_t week_start) {
    const auto day = static_cast<GDateDay>(week_start % 100);
    const auto month = static_cast<GDateMonth>(week_start / 100 % 100);
    const auto year = static_cast<GDateYear>(week_start / 10000);
    int start = 0;
    // g_date_set_dmy() requires a valid date; for an impossible one the week counts from Sunday.
    if (g_date_valid_dmy(day, month, year)) {
        GDate date;
        g_date_clear(&date, 1);
        g_date_set_dmy(&date, day, month, year);
        start = g_date_get_weekday(&date) % 7;  // GLib counts 1 Monday … 7 Sunday
    }
    return index >= 1 && index <= 7 ? (start + index - 1) % 7 : start;
}

DesktopLocale desktop_locale() {
    DesktopLocale locale;
    for (const char* const* name = g_get_language_names(); *name; ++name) locale.languages.emplace_back(*name);
    // A null locale name queries the setting without changing it.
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
        // An unreadable catalogue doesn't end the search: the next language gets its turn, and
        // with none left the page receives null.
        if (!bytes) continue;
        // With exceptions off, bad JSON yields a discarded value, which is_object() turns down.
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
