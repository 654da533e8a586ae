/*
 * Checks the text that passes between a page and its host: event scripts going in, call args
 * coming out, and the addresses a page may load or lead to. Scripts run in a real JavaScriptCore
 * context, so escaping is judged by what an engine makes of it. For addresses outside the page,
 * separate tests cover the verdict on the address, whether a person caused the navigation, and how
 * often openings may happen.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include "protocol/frame.hpp"
#include "protocol/message.hpp"
#include "ui/bridge/bridge_text.hpp"
#include "ui/bridge/outside_navigation.hpp"

namespace {

using nlohmann::json;

// Runs an event script in a bare JavaScript context with just enough of a page for it: what
// reaches dispatchEvent, as JSON, or the exception text.
std::string run_in_page(const std::string& script) {
    // A new context for each call, so events received in one case cannot show up in the next.
    JSCContext* context = jsc_context_new();
    const char* page =
        "var received = [];"
        "var window = {dispatchEvent: function (event) { received.push(event); }};"
        "function CustomEvent(type, init) { this.type = type; this.detail = init.detail; }"
        "function alert() { throw new Error('payload was evaluated'); }";
    // Evaluation returns a reference the caller owns, even when the script has no useful result,
    // so it is released at once.
    g_object_unref(jsc_context_evaluate(context, page, -1));
    g_object_unref(jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size())));
    std::string outcome;
    // An uncaught exception stays with the context, so it is looked for before the events are
    // read. The context owns it, so it is not released here, and its message is copied before the
    // context goes. The prefix keeps the outcome from parsing as JSON.
    if (JSCException* exception = jsc_context_get_exception(context)) {
        outcome = std::string("exception: ") + jsc_exception_get_message(exception);
    } else {
        JSCValue* received = jsc_context_evaluate(context, "JSON.stringify(received)", -1);
        // The engine allocates this text; it is copied into the result and then freed.
        char* text = jsc_value_to_string(received);
        outcome = text;
        g_free(text);
        g_object_unref(received);
    }
    g_object_unref(context);
    return outcome;
}

TEST(EventScript, DeliversNameAndPayloadUnchangedWithoutEvaluatingThem) {
    const std::pair<std::string, json> cases[] = {
        {"settings-changed", json{{"settings", {{"soundVolume", 50}, {"soundType", "chime"}}}}},
        {"scheduler-status", json{{"status", {{"nextBreak", nullptr}, {"remainingSeconds", 12.5}}}}},
        {"breaks-changed", json{{"breaks", json::array({json{{"name", "Eyes"}}, json{{"name", "Walk"}}})}}},
        {"store://change", json{{"key", "a\"b\\c"}, {"value", "\");alert(1);//"}}},
        {"name\");alert(1);//", json("'+alert(2)+'")},
        {"lines\u2028and\u2029paragraphs", json{{"text", "\u2028\u2029</script><script>alert(3)</script>"}}},
        {"plain", json(nullptr)},
        {"unicode", json{{"text", "Pause \xE2\x98\x95 Kaffee \xF0\x9F\x98\x80"}}},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        const std::string script = calmora::ui::event_dispatch_script(name, payload);
        // U+2028 and U+2029 may stand unescaped in JSON, but older JavaScript ends a line at them,
        // even inside a string literal. The script must carry them as escapes, and the comparison
        // below shows that they still arrive as the same characters.
        EXPECT_EQ(script.find("\u2028"), std::string::npos);
        EXPECT_EQ(script.find("\u2029"), std::string::npos);
        const std::string outcome = run_in_page(script);
        // With exceptions switched off, a failed parse gives a discarded value, so the failure
        // message can show the outcome, such as the text of a script exception.
        const json received = json::parse(outcome, nullptr, false);
        ASSERT_FALSE(received.is_discarded()) << outcome;
        EXPECT_EQ(received,
                  json::array({{{"type", "calmora:event"}, {"detail", {{"name", name}, {"payload", payload}}}}}));
    }
}

TEST(EventScript, BrokenUtf8InAPayloadIsReplacedNotFatal) {
    // By default nlohmann's dump throws on invalid UTF-8, so one bad byte would lose the whole
    // event. Here 0xff becomes U+FFFD and the letters around it survive.
    const std::string script = calmora::ui::event_dispatch_script("x", json{{"text",
                                                                             "a\xff"
                                                                             "b"}});
    const json received = json::parse(run_in_page(script), nullptr, false);
    ASSERT_FALSE(received.is_discarded());
    EXPECT_EQ(received[0]["detail"]["payload"]["text"],
              "a\xEF\xBF\xBD"
              "b");
}

TEST(PageAddresses, OriginsOfDocuments) {
    const std::pair<const char*, const char*> cases[] = {
        {"calmora://app/?window=tray", "calmora://app"},
        {"calmora://app", "calmora://app"},
        {"calmora://app/index.html#top", "calmora://app"},
        {"http://localhost:5173/settings", "http://localhost:5173"},
        {"https://example.org/", "https://example.org"},
        {"about:blank", ""},
        {"file:///tmp/index.html", ""},
        {"data:text/html,<p>x</p>", ""},
        {"not a uri", ""},
    };
    for (const auto& [uri, origin] : cases) EXPECT_EQ(calmora::ui::origin_of_uri(uri), origin) << uri;
    EXPECT_EQ(calmora::ui::origin_of_uri(nullptr), "");
}

TEST(PageAddresses, WindowsLoadOnlyPathsInsideThePage) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", "calmora://app/"},
        {"/", "calmora://app/"},
        {"index.html", std::nullopt},
        {"/?window=break&id=b1&endTime=2&startTime=1", "calmora://app/?window=break&id=b1&endTime=2&startTime=1"},
        {"?window=tray", "calmora://app/?window=tray"},
        {"@example.org/", std::nullopt},
        {"https://example.org/", std::nullopt},
        {".example.org/", std::nullopt},
        {"//example.org/", "calmora://app//example.org/"},
    };
    for (const auto& [path, uri] : cases) {
        SCOPED_TRACE(path);
        const auto made = calmora::ui::page_uri(path);
        EXPECT_EQ(made, uri);
        // Whatever the expected text says, an address that was made must still have the page's own
        // origin.
        if (made) {
            EXPECT_EQ(calmora::ui::origin_of_uri(made->c_str()), "calmora://app");
        }
    }
}

TEST(PageAddresses, NavigationsStayInsideThePageAndAddressesOutsideGoToTheCore) {
    using calmora::ui::NavigationKind;
    using calmora::ui::NavigationVerdict;
    // The verdict depends on address and kind together. A load inside the page is allowed, while a
    // load or new window outside it is handed on. A new window onto the page itself is ignored, as
    // are going back or forward and reloading, whatever address these rows give.
    const std::tuple<const char*, NavigationKind, NavigationVerdict> cases[] = {
        {"calmora://app/", NavigationKind::load, NavigationVerdict::allow},
        {"calmora://app/?window=break&id=b1&endTime=2&startTime=1", NavigationKind::load, NavigationVerdict::allow},
        {"https://example.org/donate", NavigationKind::load, NavigationVerdict::open_outside},
        {"mailto:someone@example.org", NavigationKind::load, NavigationVerdict::open_outside},
        {"file:///etc/passwd", NavigationKind::load, NavigationVerdict::open_outside},
        {"about:blank", NavigationKind::load, NavigationVerdict::open_outside},
        // Look-alikes of our own address are outside too.
        {"calmora://app.example.org/", NavigationKind::load, NavigationVerdict::open_outside},
        {"calmora://app@example.org/", NavigationKind::load, NavigationVerdict::open_outside},
        {"calmora://app:8080/", NavigationKind::load, NavigationVerdict::open_outside},
        {"calmora://other/", NavigationKind::load, NavigationVerdict::open_outside},
        {"https://example.org/", NavigationKind::new_window, NavigationVerdict::open_outside},
        {"calmora://app/?window=tray", NavigationKind::new_window, NavigationVerdict::ignore},
        {"calmora://app/", NavigationKind::back_forward, NavigationVerdict::ignore},
        {"https://example.org/", NavigationKind::back_forward, NavigationVerdict::ignore},
        {"calmora://app/", NavigationKind::reload, NavigationVerdict::ignore},
    };
    for (const auto& [uri, kind, verdict] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(calmora::ui::judge_navigation(uri, kind), verdict) << static_cast<int>(kind);
    }
}

// What the window server makes of a page's args: the JSON text the page's engine gives for the
// value a script builds.
std::string args_text_of(const std::string& script) {
    JSCContext* context = jsc_context_new();
    JSCValue* value = jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
    char* text = jsc_value_to_json(value, 0);
    // Indent 0 gives compact JSON, so the byte counts expected below are exact. A value with no
    // JSON form, such as undefined, gives null, which becomes an empty string here.
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    g_object_unref(context);
    return result;
}

TEST(PageCalls, ArgsTooLargeForAFrameOrNestedTooDeepAreRefusedBeforeTheCore) {
    const int depth_limit = calmora::protocol::max_call_args_depth;
    // Gives a script that wraps 1 in the given number of arrays: depth 3 builds [[[1]]]. The cases
    // use it to show that the limit itself is accepted and one level more is refused.
    auto nested = [](int depth) {
        return "(function () { let v = 1; for (let i = 0; i < " + std::to_string(depth) +
               "; ++i) v = [v]; return v; })()";
    };
    const std::string too_deep =
        "a call's args must be JSON: JSON nested deeper than " + std::to_string(depth_limit) + " levels";
    const std::string limit_text = std::to_string(calmora::protocol::max_frame_bytes);
    struct Case {
        std::string script;
        std::string error;  // empty: accepted
    };
    // The 12 extra bytes are the JSON around the long string: 10 for {"value":" and 2 for the
    // closing quote and brace. That makes 17,825,792 + 12 = 17,825,804 bytes.
    const Case cases[] = {
        {"({partial: {soundVolume: 70, workingHours: {activeDays: [1, 2]}}})", ""},
        {nested(depth_limit), ""},
        {nested(depth_limit + 1), too_deep},
        // A page's 17 MB call: more than one frame holds.
        {"({value: 'x'.repeat(17 * 1024 * 1024)})", "a call's args take " + std::to_string(17 * 1024 * 1024 + 12) +
                                                        " bytes, more than the limit of " + limit_text},
    };
    for (const auto& c : cases) {
        const std::string text = args_text_of(c.script);
        SCOPED_TRACE(c.script.substr(0, 60) + " (" + std::to_string(text.size()) + " bytes)");
        auto args = calmora::ui::read_call_args(text);
        if (c.error.empty()) {
            ASSERT_TRUE(args.ok()) << args.error();
            EXPECT_EQ(*args, json::parse(text));
        } else {
            ASSERT_FALSE(args.ok());
            EXPECT_EQ(args.error(), c.error);
        }
    }
    // A page's engine may write args 100,000 deep where this bare context runs out of stack.
    auto deepest = calmora::ui::read_call_args(std::string(100000, '[') + std::string(100000, ']'));
    ASSERT_FALSE(deepest.ok());
    EXPECT_EQ(deepest.error(), too_deep);
    // Empty text, which args_text_of gives for a value without a JSON form, is an error and not a
    // call without args. Text that breaks off halfway is refused as well.
    EXPECT_FALSE(calmora::ui::read_call_args("").ok());
    EXPECT_FALSE(calmora::ui::read_call_args("{\"a\":").ok());
}

}  // namespace

// Only the person's own clicks and keys lead outside; a form, or a navigation no input started,
// never does.
TEST(OutsideNavigations, OnlyThePersonsOwnNavigationsOpenAnything) {
    using calmora::ui::NavigationCause;
    const std::tuple<NavigationCause, bool, bool> cases[] = {
        {NavigationCause::link, true, true},          // a link clicked
        {NavigationCause::new_window, true, true},    // a link with a target, window.open in a click's handler
        {NavigationCause::other, true, true},         // location.href set in a click's handler
        {NavigationCause::link, false, false},        // a.click() from a script
        {NavigationCause::new_window, false, false},  // window.open from a timer
        {NavigationCause::other, false, false},       // location.href from a script, a meta refresh, an iframe
        {NavigationCause::form, false, false},        // form.submit()
        {NavigationCause::form, true, false},         // a submit button pressed: forms never lead outside
    };
    for (const auto& [cause, gesture, opens] : cases)
        EXPECT_EQ(calmora::ui::made_by_the_person({cause, gesture}), opens)
            << static_cast<int>(cause) << (gesture ? " with" : " without") << " a gesture";
}

TEST(OutsideNavigations, OpeningsComeInABurstOfThreeThenOneASecond) {
    // The times passed to take are milliseconds, and the first call finds the full burst of three
    // ready.
    calmora::ui::OutsideOpenRate rate;
    int opened = 0;
    // Twenty clicks within a millisecond: the burst.
    for (int i = 0; i < 20; ++i) opened += rate.take(10'000);
    EXPECT_EQ(opened, 3);
    EXPECT_FALSE(rate.take(10'500)) << "half a second refills half an opening";
    // The refused try at 10,500 must not use up the half opening gathered by then: with the next
    // half second it makes one whole opening at 11,000. One millisecond later almost nothing has
    // been refilled.
    EXPECT_TRUE(rate.take(11'000));
    EXPECT_FALSE(rate.take(11'001));
    // A long quiet time refills the burst, no more.
    opened = 0;
    // 89 seconds have passed since the last try, enough for 89 openings at one a second, yet the
    // store stops at three.
    for (int i = 0; i < 20; ++i) opened += rate.take(100'000);
    EXPECT_EQ(opened, 3);
    // A clock that goes back gives nothing.
    EXPECT_FALSE(rate.take(0));
}
