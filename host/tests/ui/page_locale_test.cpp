/*
 * Tests the script that hands a page its locale by running it in JavaScriptCore and inspecting the
 * value it leaves, not the script's wording. A fixture compresses small JSON catalogues into an
 * asset table, page_locale_script builds the script from a desktop locale and that table, and
 * run_script evaluates it and returns the value as JSON text for nlohmann to parse. The last test
 * covers the weekday arithmetic alone, without a script.
 */
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/assets/page_locale.hpp"
#include "compressed.hpp"

namespace {

using calmora::ui::AssetEntry;
using calmora::ui::AssetTable;
using calmora::ui::DesktopLocale;
using calmora::ui::first_weekday_of;
using calmora::ui::page_locale_script;

// A page build with two catalogues, one of them damaged, and a file outside the catalogues.
class Catalogues {
public:
    Catalogues() {
        m_bytes["/index.html"] = compress("<!doctype html>");
        m_bytes["/locales/de.json"] =
            compress(R"({"language":"de","pluralForms":"nplurals=2; plural=(n != 1);","messages":{"Quit":"Beenden"}})");
        // Sound Brotli around text that is not JSON, so decompression succeeds and the damage only
        // shows when the catalogue is parsed.
        m_bytes["/locales/fr.json"] = compress("{ not json");
        m_bytes["/locales/pt_BR.json"] = compress(
            R"({"language":"pt_BR","pluralForms":"nplurals=2; plural=(n > 1);","messages":{"Quit":"Sair</script>\u2028"}})");
    }
    AssetTable table() const {
        std::vector<AssetEntry> entries;
        for (const auto& [key, bytes] : m_bytes) entries.push_back({key, bytes});
        return AssetTable(entries);
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_bytes;
};

// The script run as a page would run it, and the value it leaves, as JSON.
std::string run_script(const std::string& script) {
    JSCContext* context = jsc_context_new();
    // A bare JavaScriptCore context has no window object, so one is made before the script can
    // assign to it. Each evaluation returns a reference the caller owns, hence the unref.
    g_object_unref(jsc_context_evaluate(context, "var window = {};", -1));
    g_object_unref(jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size())));
    // A thrown error is kept on the context and not in the returned value, so it has to be asked
    // for.
    EXPECT_EQ(jsc_context_get_exception(context), nullptr) << script;
    // If the script set nothing, this gives the text "undefined", which the callers' JSON parse
    // rejects.
    JSCValue* value = jsc_context_evaluate(context, "JSON.stringify(window.__CALMORA_LOCALE__)", -1);
    char* text = jsc_value_to_string(value);
    std::string result = text;
    g_free(text);
    g_object_unref(value);
    g_object_unref(context);
    return result;
}

TEST(PageLocale, HandsThePageTheFirstLanguageWithASoundCatalogue) {
    const Catalogues catalogues;
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        const char* catalogue;  // the language of the catalogue handed over, "" for none
    };
    // The first listed language with a usable catalogue wins: in the second row fr_FR has none and
    // fr does not parse, so the search goes on to de.
    const std::vector<Case> cases = {
        {"the bare language after its longer forms", {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, "de"},
        {"a damaged catalogue is passed over", {"fr_FR", "fr", "de", "C"}, "de"},
        {"a territory's own catalogue", {"pt_BR.UTF-8", "pt_BR", "pt", "C"}, "pt_BR"},
        {"no catalogue: English", {"ja_JP.UTF-8", "ja_JP", "ja", "C"}, ""},
        {"the C locale", {"C"}, ""},
        {"a name that would leave the folder", {"../locales/de", "C"}, ""},
    };
    for (const auto& c : cases) {
        // The time locale and weekday stay the same in every row, which shows that they do not
        // depend on the catalogue chosen.
        const DesktopLocale locale{c.languages, "de_DE.UTF-8", 1};
        const auto value = nlohmann::json::parse(run_script(page_locale_script(locale, catalogues.table())));
        EXPECT_EQ(value["languages"], nlohmann::json(c.languages)) << c.name;
        EXPECT_EQ(value["timeLocale"], "de_DE.UTF-8") << c.name;
        EXPECT_EQ(value["firstWeekday"], 1) << c.name;
        if (std::string(c.catalogue).empty())
            EXPECT_TRUE(value["catalogue"].is_null()) << c.name;
        else
            EXPECT_EQ(value["catalogue"]["language"], c.catalogue) << c.name;
    }
}

TEST(PageLocale, TextsThatCouldEndTheScriptArriveIntact) {
    const Catalogues catalogues;
    const DesktopLocale locale{{"pt_BR", "C"}, "pt_BR.UTF-8", 0};
    const std::string script = page_locale_script(locale, catalogues.table());
    EXPECT_EQ(script.find('\n'), std::string::npos);
    const auto value = nlohmann::json::parse(run_script(script));
    // The C++ literal holds the separator character itself, so this compares the text after both
    // JSON and script escaping are undone.
    EXPECT_EQ(value["catalogue"]["messages"]["Quit"], "Sair</script>\u2028");
}

// The index counts from 1 at the day week_start falls on, and the result counts from 0 for Sunday.
// Index 7 from a Sunday gives 0 + 7 - 1 = 6, Saturday.
TEST(PageLocale, FirstWeekdayFromTheCLibrarysWeek) {
    struct Case {
        int index;
        std::uint32_t week_start;
        int weekday;
    };
    // 1997-11-30 was a Sunday, 1997-12-01 a Monday; glibc's locales use one or the other.
    const std::vector<Case> cases = {
        {1, 19971130, 0},                       // en_US, C: Sunday
        {2, 19971130, 1},                       // de_DE: Monday
        {7, 19971130, 6},                       // ar_EG: Saturday
        {1, 19971201, 1},    {0, 19971130, 0},  // no index: the week's own first day
        {9, 19971130, 0},                       // out of range likewise
        {2, 0xFFFFFFFFu, 1},                    // an unreadable date: counted from Sunday
        {1, 19971399, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_weekday_of(c.index, c.week_start), c.weekday) << c.index << " " << c.week_start;
}

}  // namespace
