/*
 * Reads the named arguments of one page call and turns each missing or unsuitable one into an
 * error text of a fixed form. `read` checks the whole value once, so the typed readers can rely on
 * holding an object. The required readers go through `required` and then check the type, while the
 * optional ones ask `has` first.
 */
#include "core/windows/call_arguments.hpp"

#include "protocol/message.hpp"
#include "shared/bounded_json.hpp"

namespace calmora::windows {

using nlohmann::json;

namespace {

const json& no_arguments() {
    // Static because the reader keeps only a reference to its arguments; a local object would be
    // gone by the first lookup.
    static const json empty = json::object();
    return empty;
}

}  // namespace

Result<CallArguments> CallArguments::read(const json& args) {
    if (args.is_null()) return CallArguments(no_arguments());
    if (nests_deeper_than(args, protocol::max_call_args_depth))
        return Error{"invalid args: " + too_deep_text(protocol::max_call_args_depth)};
    if (!args.is_object()) return Error{std::string("invalid args: expected an object, found ") + args.type_name()};
    return CallArguments(args);
}

Error CallArguments::invalid(std::string_view name, std::string_view expected) {
    return Error{"invalid args `" + std::string(name) + "`: expected " + std::string(expected)};
}

Error CallArguments::wrong_type(std::string_view name, std::string_view expected, const json& found) {
    return Error{invalid(name, expected).text + ", found " + found.type_name()};
}

const json* CallArguments::find(std::string_view name) const {
    // A key whose value is JSON null is still found here, so `value` returns it, while `has`
    // counts it as absent.
    const auto found = m_args.find(name);
    return found == m_args.end() ? nullptr : &*found;
}

Result<const json*> CallArguments::required(std::string_view name) const {
    if (const json* found = find(name)) return found;
    return Error{"invalid args: missing required key " + std::string(name)};
}

bool CallArguments::has(std::string_view name) const {
    const json* found = find(name);
    return found != nullptr && !found->is_null();
}

Result<json> CallArguments::value(std::string_view name) const {
    CALMORA_TRY(found, required(name));
    return *found;
}

Result<std::string> CallArguments::text(std::string_view name) const {
    CALMORA_TRY(found, required(name));
    if (!found->is_string()) return wrong_type(name, "a string", *found);
    const auto& text = found->get_ref<const std::string&>();
    // The size counts bytes, not characters: 65536 bytes pass and one more is refused, before the
    // text is copied.
    if (text.size() > max_text_argument_bytes)
        return invalid(name, "a string of at most " + std::to_string(max_text_argument_bytes) + " bytes");
    return text;
}

Result<std::int64_t> CallArguments::integer(std::string_view name) const {
    CALMORA_TRY(found, required(name));
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_float()) {
        // Only values that a 64-bit integer holds exactly; the cast of any other is undefined.
        const double number = found->get<double>();
        // The bounds lie just inside the 64-bit range (about 9.22e18) and are tested before the
        // cast. 3.0 comes back from the cast unchanged and gives 3; 3.5 comes back as 3, differs
        // and is refused. NaN fails the comparisons.
        if (number >= -9.2e18 && number <= 9.2e18 && number == static_cast<double>(static_cast<std::int64_t>(number)))
            return static_cast<std::int64_t>(number);
    }
    return wrong_type(name, "an integer", *found);
}

Result<json> CallArguments::object(std::string_view name) const {
    CALMORA_TRY(found, required(name));
    if (!found->is_object()) return wrong_type(name, "an object", *found);
    return *found;
}

Result<std::optional<std::string>> CallArguments::optional_text(std::string_view name) const {
    // Only absence or null gives an empty result; a value of the wrong type is still an error.
    if (!has(name)) return std::optional<std::string>();
    CALMORA_TRY(found, text(name));
    return std::optional<std::string>(std::move(found));
}

Result<std::optional<double>> CallArguments::optional_number(std::string_view name) const {
    if (!has(name)) return std::optional<double>();
    // `has` has just found the key, so the pointer cannot be null.
    const json& found = *find(name);
    if (!found.is_number()) return wrong_type(name, "a number", found);
    return std::optional<double>(found.get<double>());
}

}  // namespace calmora::windows
