#pragma once
// The named arguments of a page's call, the one way handlers read them. Every refusal reads the
// same: "invalid args: missing required key NAME" for an argument that is absent, and
// "invalid args `NAME`: expected WHAT[, found TYPE]" for one that is there but will not do.
// What a call may carry is bounded: the arguments nest at most `max_call_args_depth` levels (so
// that whatever a call stores reads back within the readers' depth), and a text argument is at
// most `max_text_argument_bytes` long.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/result.hpp"

namespace calmora::windows {

// Ids, keys, names and addresses are short; a longer text is no argument of ours, and would only
// travel on into logs, notices and the store file.
inline constexpr std::size_t max_text_argument_bytes = 64 * 1024;

class CallArguments {
public:
    // What the page sent: an object of named arguments, or null for none. Refused when it is
    // anything else or nests too deep. The arguments are read in place: the reader lives no
    // longer than the call's dispatch, so handlers that answer later read what they need first.
    static Result<CallArguments> read(const nlohmann::json& args);

    CallArguments(CallArguments&&) = default;
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

    // A required argument of any JSON value.
    Result<nlohmann::json> value(std::string_view name) const;
    Result<std::string> text(std::string_view name) const;
    // A whole number; a number with no fractional part counts (JavaScript has only doubles).
    Result<std::int64_t> integer(std::string_view name) const;
    Result<nlohmann::json> object(std::string_view name) const;

    // Optional arguments: absent or null reads as nothing.
    Result<std::optional<std::string>> optional_text(std::string_view name) const;
    Result<std::optional<double>> optional_number(std::string_view name) const;
    // Whether the argument is there and not null.
    bool has(std::string_view name) const;

    // The refusal of an argument that is there but will not do.
    static Error invalid(std::string_view name, std::string_view expected);

private:
    explicit CallArguments(const nlohmann::json& args) : m_args(args) {}

    // The argument's value, or null when it is absent.
    const nlohmann::json* find(std::string_view name) const;
    Result<const nlohmann::json*> required(std::string_view name) const;
    static Error wrong_type(std::string_view name, std::string_view expected, const nlohmann::json& found);

    const nlohmann::json& m_args;
};

}  // namespace calmora::windows
