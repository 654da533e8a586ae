#pragma once
// JSON from outside the process (the store file, a page's call, a message of the other process)
// is read with a bound on how deep it nests. nlohmann's parser is iterative, but copying,
// comparing and writing a value recurse once per level, so a value nested some ten thousand
// levels deep overflows the stack wherever it goes next.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/result.hpp"

namespace calmora {

// The deepest JSON any reader takes: each array or object is one level, so `[[1]]` is two. Our
// records nest four levels; this leaves pages room while keeping every recursion short.
inline constexpr int max_json_depth = 64;

namespace bounded_json_detail {

// Counts levels while the text is lexed and stops the parse at the first level too many, so a
// deep text costs no more than reading up to that level.
class DepthCounter final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DepthCounter(int max_depth) : m_max_depth(max_depth) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_invalid = true;
        return false;
    }

    bool too_deep() const { return m_too_deep; }
    bool invalid() const { return m_invalid; }

private:
    bool enter() {
        if (++m_depth <= m_max_depth) return true;
        m_too_deep = true;
        return false;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    int m_max_depth;
    int m_depth = 0;
    bool m_too_deep = false;
    bool m_invalid = false;
};

inline bool nests_deeper(const nlohmann::json& value, int levels_left) {
    if (!value.is_structured()) return false;
    if (levels_left <= 0) return true;
    for (const auto& member : value)
        if (nests_deeper(member, levels_left - 1)) return true;
    return false;
}

}  // namespace bounded_json_detail

inline std::string too_deep_text(int max_depth) {
    return "JSON nested deeper than " + std::to_string(max_depth) + " levels";
}

// The value of `text`, or an error: "JSON is not valid", or "JSON nested deeper than N levels".
inline Result<nlohmann::json> parse_bounded_json(std::string_view text, int max_depth = max_json_depth) {
    bounded_json_detail::DepthCounter counter(max_depth);
    nlohmann::json::sax_parse(text, &counter, nlohmann::json::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/false);
    if (counter.too_deep()) return Error{too_deep_text(max_depth)};
    if (counter.invalid()) return Error{"JSON is not valid"};
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return Error{"JSON is not valid"};
    return value;
}

// Whether `value` nests deeper than `max_depth` levels; looks no deeper than that, so it is safe
// on a value of any depth.
inline bool nests_deeper_than(const nlohmann::json& value, int max_depth = max_json_depth) {
    return bounded_json_detail::nests_deeper(value, max_depth);
}

}  // namespace calmora
