#include "ui/break/font_choice.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calmora::ui::font_choice {
namespace {

TEST(FontChoice, ReadsAFontListFamilyByFamily) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Arial", {"Arial"}},
        {" -apple-system, 'Segoe UI' ,Roboto, \"Helvetica Neue\", sans-serif ",
         {"-apple-system", "Segoe UI", "Roboto", "Helvetica Neue", "sans-serif"}},
        // A comma inside quotes is part of the name; empty entries are no families.
        {"'Odd, Name', , serif,", {"Odd, Name", "serif"}},
        {"", {}},
    };
    for (const auto& [list, families] : cases) EXPECT_EQ(families_of(list), families) << list;
}

// A desktop with Nimbus Sans as Arial's stand-in, DejaVu Sans as its default face and no Segoe UI.
Offer desktop(const std::string& family) {
    static const std::map<std::string, Offer> offers = {
        {"Segoe UI", {"DejaVu Sans", false}},
        {"Arial", {"Nimbus Sans", true}},
        {"Noto Sans", {"Noto Sans", true}},
        {"sans-serif", {"DejaVu Sans", false}},
        {"Gone", {"", false}},
    };
    auto it = offers.find(family);
    return it == offers.end() ? Offer{"DejaVu Sans", false} : it->second;
}

TEST(FontChoice, TakesTheFirstFamilyFoundAndAGenericNameForWhatItStandsFor) {
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases = {
        // Not installed, then a stand-in: the stand-in wins over the generic name behind it.
        {{"Segoe UI", "Arial", "sans-serif"}, "Nimbus Sans"},
        {{"Noto Sans", "Arial"}, "Noto Sans"},
        // The generic name comes first: what the desktop sets for it.
        {{"Segoe UI", "sans-serif", "Arial"}, "DejaVu Sans"},
        // Nothing found at all.
        {{"Segoe UI", "Gone"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [families, chosen] : cases) EXPECT_EQ(choose(families, desktop), chosen) << families.size();
}

TEST(FontChoice, PutsTheChosenFamilyInEverySheetRuleAndLeavesTheRest) {
    const std::string sheet =
        ".a {\n  font-family: 'Segoe UI', Arial, sans-serif;\n  color: red;\n}\n"
        ".b {\n  font-family: Segoe UI, Gone;\n}\n"
        ".c {\n  font-family: Noto Sans;\n  font-size: 16px;\n}\n";
    EXPECT_EQ(with_chosen_families(sheet, desktop),
              ".a {\n  font-family: \"Nimbus Sans\";\n  color: red;\n}\n"
              ".b {\n  font-family: Segoe UI, Gone;\n}\n"
              ".c {\n  font-family: \"Noto Sans\";\n  font-size: 16px;\n}\n");
    EXPECT_EQ(with_chosen_families("no fonts here", desktop), "no fonts here");
    // A declaration without its end is left as it stands.
    EXPECT_EQ(with_chosen_families("a { font-family: Arial", desktop), "a { font-family: Arial");
    EXPECT_EQ(css_family("Odd \"Quoted\" \\ Name"), "\"Odd \\\"Quoted\\\" \\\\ Name\"");
}

}  // namespace
}  // namespace calmora::ui::font_choice
