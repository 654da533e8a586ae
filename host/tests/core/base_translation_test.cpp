/*
 * Checks that fill() puts a value in place of each `{name}` in a translated text, leaves text
 * without that exact, case-sensitive placeholder alone and does not search the inserted value
 * again.
 */
#include <gtest/gtest.h>

#include "core/base/translation.hpp"

namespace {

using calmora::translation::fill;

TEST(Translation, FillReplacesEveryPlaceholderOnceWhereverTheTranslationPutsIt) {
    struct Case {
        const char* text;
        const char* value;
        const char* filled;
    };
    const Case cases[] = {
        {"{name} in 2 minutes.", "Tea", "Tea in 2 minutes."},
        {"In 2 Minuten: {name}.", "Tee", "In 2 Minuten: Tee."},
        {"{name}, {name}", "A", "A, A"},
        // A value holding the placeholder itself is not filled again.
        {"{name} waits", "{name}", "{name} waits"},
        {"no placeholder", "x", "no placeholder"},
        {"{Name} stays", "x", "{Name} stays"},
    };
    // The placeholder's name is passed without its braces.
    for (const auto& c : cases) EXPECT_EQ(fill(c.text, "name", c.value), c.filled) << c.text;
}

}  // namespace
