#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glib.h>

#include "core/base/percent_encoding.hpp"

namespace {

// A break id goes into the break window's address as one query value; the page reads it back
// with the standard decoder, so the encoding must be the one GLib's escaper gave before.
TEST(PercentEncoding, EscapesAllButTheUnreservedCharactersAsGLibDoes) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"", ""},
        {"eye-rest_2.b~", "eye-rest_2.b~"},
        {"a b/c?d&e=f#g", "a%20b%2Fc%3Fd%26e%3Df%23g"},
        {"100%", "100%25"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"\x7f\xff", "%7F%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calmora::percent_encoded(c.text), c.expected) << c.text;
        if (c.text.find('\0') != std::string::npos) continue;  // GLib's escaper stops at a NUL
        gchar* escaped = g_uri_escape_string(c.text.c_str(), nullptr, FALSE);
        EXPECT_EQ(calmora::percent_encoded(c.text), escaped) << c.text;
        g_free(escaped);
    }
}

}  // namespace
