// Log lines: text from outside in them can neither forge a line nor drive the terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/log.hpp"

namespace calmora::log {
namespace {

// Each message goes through warning() into a sink that keeps the finished text, so the comparison
// is on exactly what a sink receives.
TEST(Log, ControlCharactersAreEscapedAndEveryOtherCharacterKept) {
    struct Case {
        std::string given, logged;
    };
    const std::vector<Case> cases = {
        {"[Scheduler] Break triggered: Drink Water", "[Scheduler] Break triggered: Drink Water"},
        {"Café ☕ — Augen ausruhen, 目を休める \\ \"quoted\"", "Café ☕ — Augen ausruhen, 目を休める \\ \"quoted\""},
        {"Water\nINFO [System] Autostart enabled", "Water\\nINFO [System] Autostart enabled"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[2J\x1b]0;title\x07 clear", "\\x1b[2J\\x1b]0;title\\x07 clear"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "31m red",
         "csi\\u009b31m red"},  // the one-character CSI of C1
        {"not utf-8 \xff\x9b", "not utf-8 \\xff\\x9b"},
        {"cut short \xe2\x98", "cut short \\xe2\\x98"},
    };
    std::vector<std::string> logged;
    set_sink([&](Level, const std::string& text) { logged.push_back(text); });
    for (const auto& c : cases) {
        logged.clear();
        warning(c.given);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], c.logged);
    }
    // The sink refers to the local vector, so it is taken out before that goes.
    set_sink({});
}

}  // namespace
}  // namespace calmora::log
