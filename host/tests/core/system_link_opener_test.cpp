// Which outside addresses the link opener opens: mailto, tel, http and https, in any letter case.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/system/link_opener_gio.hpp"

using calmora::Status;
using calmora::system::GioLinkOpener;
using calmora::system::openable_scheme;

TEST(LinkOpener, OpensOnlyMailTelephoneAndWebAddresses) {
    struct Case {
        std::string address;
        std::optional<std::string> scheme;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"https://calmora.app/donate", "https"},
        {"http://example.org", "http"},
        {"HTTPS://EXAMPLE.ORG/", "https"},
        {"Http://example.org", "http"},
        {"mailto:hello@calmora.app?subject=Hi", "mailto"},
        {"tel:+49-30-1234567", "tel"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,<script>alert(1)</script>", std::nullopt},
        {"ftp://example.org", std::nullopt},
        {"calmora://app/", std::nullopt},
        {"x-scheme-handler-of-some-program:run", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"example.org", std::nullopt},
        {"", std::nullopt},
        {" https://example.org", std::nullopt},
    };
    for (const auto& c : cases) {
        auto scheme = openable_scheme(c.address);
        EXPECT_EQ(scheme.ok(), c.scheme.has_value()) << c.address;
        // The comparison needs both sides to be present; a mismatch between them was already
        // reported above.
        if (scheme && c.scheme) {
            EXPECT_EQ(*scheme, *c.scheme) << c.address;
        } else if (!scheme) {
            EXPECT_NE(scheme.error().find(c.address), std::string::npos) << "the error names the address";
        }
    }
    // Besides the address, the error tells which schemes would be accepted.
    EXPECT_NE(openable_scheme("file:///x").error().find("only mailto, tel, http and https"), std::string::npos);
}

TEST(LinkOpener, ARefusedAddressFailsAtOnceOnEveryRoute) {
    for (auto route : {GioLinkOpener::Route::default_handler, GioLinkOpener::Route::desktop_portal}) {
        GioLinkOpener opener(route);
        // Stays empty until the callback runs, which tells "not answered yet" apart from "answered
        // with a failure".
        std::optional<Status> outcome;
        opener.open("javascript:alert(1)", [&outcome](Status status) { outcome = status; });
        // No main loop runs in between, so the callback must have been called from within open(),
        // whichever route was chosen.
        ASSERT_TRUE(outcome.has_value()) << "answered without waiting for the system";
        EXPECT_FALSE(outcome->ok());
    }
}
