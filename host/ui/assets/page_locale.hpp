#pragma once
// What the page learns of the desktop's language before its scripts run: the languages GLib
// resolved from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the time locale, the first day of the
// week, and the compiled catalogue of the first of those languages the page build has
// ("/locales/<language>.json"). English needs no catalogue.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/assets/asset_table.hpp"

namespace calmora::ui {

struct DesktopLocale {
    std::vector<std::string> languages;  // most wanted first, as g_get_language_names() gives them
    std::string time_locale;             // LC_TIME's name, e.g. "de_DE.UTF-8"
    int first_weekday = 0;               // 0 Sunday … 6 Saturday
};

// glibc's first weekday: the 1-based `index` (_NL_TIME_FIRST_WEEKDAY) into the week that starts on
// the day `week_start` names as YYYYMMDD (_NL_TIME_WEEK_1STDAY), as 0 Sunday … 6 Saturday.
int first_weekday_of(int index, std::uint32_t week_start);

// The running process's locale (after setlocale).
DesktopLocale desktop_locale();

// The script that sets window.__CALMORA_LOCALE__, with the catalogue found in `assets`.
std::string page_locale_script(const DesktopLocale& locale, const AssetTable& assets);

}  // namespace calmora::ui
