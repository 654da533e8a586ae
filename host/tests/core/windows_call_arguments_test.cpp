// The one reader of a call's arguments: what each kind of argument takes, and the one form of
// every refusal.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/windows/call_arguments.hpp"
#include "protocol/message.hpp"

namespace calmora::windows {
namespace {

using nlohmann::json;

// A reading as text: the value it gave, or "error: " and the refusal.
template <typename T>
std::string outcome(const Result<T>& result, std::function<std::string(const T&)> show) {
    return result ? show(*result) : "error: " + result.error();
}

// Reads in two stages: the arguments as a whole, then the one that `reading` asks for. When the
// whole is refused, `reading` does not run, and both refusals come out with the same "error: "
// prefix, so one table can expect either.
std::string read(const json& args, const std::function<std::string(const CallArguments&)>& reading) {
    auto arguments = CallArguments::read(args);
    if (!arguments) return "error: " + arguments.error();
    return reading(*arguments);
}

TEST(CallArguments, EachKindOfArgumentTakesItsOwnAndRefusesTheRestInOneForm) {
    const auto text = [](const CallArguments& a) {
        // The type is spelled out because a template argument cannot be deduced from a lambda
        // passed as a std::function.
        return outcome<std::string>(a.text("name"), [](const std::string& v) { return v; });
    };
    // Printing goes through std::int64_t, so 7.0 must come out as "7". A fraction such as 7.5, or
    // 1e300, which is beyond that type's range, has to be refused instead of cut down.
    const auto integer = [](const CallArguments& a) {
        return outcome<std::int64_t>(a.integer("rid"), [](const std::int64_t& v) { return std::to_string(v); });
    };
    const auto object = [](const CallArguments& a) {
        return outcome<json>(a.object("partial"), [](const json& v) { return v.dump(); });
    };
    // Null is a value like others here and prints as "null"; a missing key is still refused.
    const auto value = [](const CallArguments& a) {
        return outcome<json>(a.value("value"), [](const json& v) { return v.dump(); });
    };
    // A missing key and an explicit null both give "none", while a wrong kind is still an error.
    // std::to_string writes a double with six decimals, which is why 90 is expected as
    // "90.000000".
    const auto optional_number = [](const CallArguments& a) {
        return outcome<std::optional<double>>(a.optional_number("seconds"), [](const std::optional<double>& v) {
            return v ? std::to_string(*v) : std::string("none");
        });
    };
    const auto optional_text = [](const CallArguments& a) {
        return outcome<std::optional<std::string>>(
            a.optional_text("from"), [](const std::optional<std::string>& v) { return v.value_or("none"); });
    };
    // Exactly at the limit, which is still accepted; the case that adds one more "a" is the
    // shortest text refused for its length.
    const std::string longest(max_text_argument_bytes, 'a');
    struct Case {
        json args;
        std::function<std::string(const CallArguments&)> reading;
        std::string expected;
    };
    // A braced pair that starts with a string becomes a member of a JSON object, so {{"name", 5}}
    // is an object with one key. A bare nullptr stands for a call without arguments: it is refused
    // for the missing key, as an empty object is, and not for its kind.
    const std::vector<Case> cases = {
        {{{"name", "Ada"}}, text, "Ada"},
        {{{"name", longest}}, text, longest},
        {{{"name", longest + "a"}}, text, "error: invalid args `name`: expected a string of at most 65536 bytes"},
        {{{"name", 5}}, text, "error: invalid args `name`: expected a string, found number"},
        {{{"name", nullptr}}, text, "error: invalid args `name`: expected a string, found null"},
        {json::object(), text, "error: invalid args: missing required key name"},
        {nullptr, text, "error: invalid args: missing required key name"},
        {{{"rid", 7}}, integer, "7"},
        {{{"rid", -7}}, integer, "-7"},
        // JavaScript sends every number as a double.
        {{{"rid", 7.0}}, integer, "7"},
        {{{"rid", 7.5}}, integer, "error: invalid args `rid`: expected an integer, found number"},
        {{{"rid", 1e300}}, integer, "error: invalid args `rid`: expected an integer, found number"},
        {{{"rid", "7"}}, integer, "error: invalid args `rid`: expected an integer, found string"},
        {{{"partial", {{"a", 1}}}}, object, R"({"a":1})"},
        {{{"partial", json::array()}}, object, "error: invalid args `partial`: expected an object, found array"},
        {{{"value", nullptr}}, value, "null"},
        {json::object(), value, "error: invalid args: missing required key value"},
        {json::object(), optional_number, "none"},
        {{{"seconds", nullptr}}, optional_number, "none"},
        {{{"seconds", 90}}, optional_number, "90.000000"},
        {{{"seconds", "an hour"}}, optional_number, "error: invalid args `seconds`: expected a number, found string"},
        {{{"from", nullptr}}, optional_text, "none"},
        {{{"from", "2025-01-15"}}, optional_text, "2025-01-15"},
        {{{"from", 20250115}}, optional_text, "error: invalid args `from`: expected a string, found number"},
        // Arguments are named, in an object.
        {json::array({"Ada"}), text, "error: invalid args: expected an object, found array"},
        {"Ada", text, "error: invalid args: expected an object, found string"},
    };
    // The arguments are cut to 80 characters because the cases around the text limit would
    // otherwise print more than 65,000 on a failure.
    for (const auto& c : cases) EXPECT_EQ(read(c.args, c.reading), c.expected) << c.args.dump().substr(0, 80);
}

// The refusal comes from CallArguments::read itself, before a single argument is asked for.
TEST(CallArguments, ArgumentsNestedDeeperThanACallMayAreRefusedWhole) {
    // Builds arrays inside one another from text: a depth of 3 gives [[[]]].
    auto nested = [](int depth) { return json::parse(std::string(depth, '[') + std::string(depth, ']')); };
    const int limit = protocol::max_call_args_depth;
    // The object around "value" is a level too, so limit - 1 arrays make exactly the permitted
    // depth.
    EXPECT_TRUE(CallArguments::read(json{{"value", nested(limit - 1)}}));
    // With the object counted, the first depth is one level too many, the smallest that must fail;
    // 20000 shows that far deeper input gets the same plain refusal.
    for (const int depth : {limit, 20000}) {
        auto refused = CallArguments::read(json{{"value", nested(depth)}});
        // Ends the test here if the reading succeeded, since there would be no error to compare
        // below.
        ASSERT_FALSE(refused) << depth;
        EXPECT_EQ(refused.error(), "invalid args: JSON nested deeper than " + std::to_string(limit) + " levels");
    }
}

}  // namespace
}  // namespace calmora::windows
