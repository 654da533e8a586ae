/*
 * Turns each message struct into a JSON object with a `type` member, and back. On the way out,
 * `encode_message` visits the variant, lets the matching `encode_body` write the members and then
 * adds `type`. On the way in, `decode_message` reads `type`, `decode_body_of` finds the
 * alternative of that name, and its `decode_body` builds the struct. The reading helpers throw, so
 * they have to run inside the `try` of `decode_message`. Member names are plain strings written in
 * both halves, so a renamed member has to change in both.
 */
#include "protocol/message.hpp"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace calmora::protocol {
namespace {

using nlohmann::json;

// Reading helpers that throw `json::exception` on a missing member or a wrong type; decode_*
// catch it and turn it into an error value.
template <typename T>
T value_as(const json& value) {
    // `bool` is an integral type in C++ too; it is kept out of this branch so that only a JSON
    // true or false is accepted for it.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Only a whole JSON number in the range of T: converting anything else would cut or wrap
        // it, and a fraction beyond the range has no defined conversion at all.
        if (value.is_number_unsigned()) {
            // Parsed numbers of zero or more are held as unsigned. For a 32-bit `int`, 2147483647
            // is returned, while 2147483648 falls through to the throw.
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(number);
        } else if (value.is_number_integer()) {
            // Reached by negative numbers, and by signed values stored from code, so both ends of
            // the range are checked.
            const auto number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max())
                return static_cast<T>(number);
        }
        // Strings, null and fractions end here as well as numbers out of range. Even 3.0 is
        // refused, since it is held as a floating-point number.
        throw json::type_error::create(302, "expected a whole number in range, got " + value.dump(), &value);
    } else {
        // A `double` also accepts a whole JSON number, so a `scale_factor` written as 2 reads as
        // 2.0.
        return value.get<T>();
    }
}

// A null member counts as present here and fails on its type, unlike in `optional_field`.
template <typename T>
T field(const json& object, const char* name) {
    return value_as<T>(object.at(name));
}

// Absent and null both give no value, but a wrong type still throws: a width of "800" is an error,
// not a missing width.
template <typename T>
std::optional<T> optional_field(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return value_as<T>(*it);
}

const char* unit_text(PositionUnit unit) { return unit == PositionUnit::physical ? "physical" : "logical"; }

// An unknown word throws instead of falling back to logical, which would put the window in the
// wrong place on a scaled desktop.
PositionUnit decode_unit(const json& j) {
    const auto text = j.get<std::string>();
    if (text == "logical") return PositionUnit::logical;
    if (text == "physical") return PositionUnit::physical;
    throw json::type_error::create(302, "position_unit must be \"logical\" or \"physical\"", &j);
}

// The switch has no default, so a compiler can warn when a new kind is not handled; the return
// after it covers the ordinary kind.
const char* placement_text(Placement placement) {
    switch (placement) {
        case Placement::fullscreen:
            return "fullscreen";
        case Placement::panel:
            return "panel";
        case Placement::ordinary:
            break;
    }
    return "ordinary";
}

// Compares with the words `placement_text` gives, so reading and writing cannot drift apart. A new
// kind must also join this list, or it would be sent but refused on arrival.
Placement decode_placement(const json& j) {
    const auto text = j.get<std::string>();
    for (const Placement placement : {Placement::ordinary, Placement::fullscreen, Placement::panel})
        if (text == placement_text(placement)) return placement;
    throw json::type_error::create(302, "placement must be \"ordinary\", \"fullscreen\" or \"panel\"", &j);
}

json encode_options(const WindowOptions& o) {
    json j = {{"url", o.url},
              {"title", o.title},
              {"visible", o.visible},
              {"focused", o.focused},
              {"placement", placement_text(o.placement)},
              {"always_on_top", o.always_on_top},
              {"closable", o.closable},
              {"decorations", o.decorations},
              {"resizable", o.resizable},
              {"transparent", o.transparent},
              {"skip_taskbar", o.skip_taskbar},
              {"remember_size", o.remember_size},
              {"position_unit", unit_text(o.position_unit)},
              {"monitor", o.monitor}};
    // Unset values are left out, which `decode_options` reads back as none. The tests are for
    // presence, not for zero, so a window at x = 0 keeps its position.
    if (o.width) j["width"] = *o.width;
    if (o.height) j["height"] = *o.height;
    if (o.x) j["x"] = *o.x;
    if (o.y) j["y"] = *o.y;
    if (o.held_until) j["held_until"] = *o.held_until;
    return j;
}

WindowOptions decode_options(const json& j) {
    // Checked first, so that the error speaks of the options and not of the first member looked
    // up.
    if (!j.is_object()) throw json::type_error::create(302, "options must be an object", &j);
    WindowOptions o;
    o.url = field<std::string>(j, "url");
    o.title = field<std::string>(j, "title");
    o.width = optional_field<int>(j, "width");
    o.height = optional_field<int>(j, "height");
    o.x = optional_field<int>(j, "x");
    o.y = optional_field<int>(j, "y");
    // The flags read with `field` must be present even though `WindowOptions` has defaults for
    // them; leaving one out makes the whole message malformed.
    o.visible = field<bool>(j, "visible");
    o.focused = field<bool>(j, "focused");
    o.placement = decode_placement(j.at("placement"));
    o.always_on_top = field<bool>(j, "always_on_top");
    o.closable = field<bool>(j, "closable");
    o.decorations = field<bool>(j, "decorations");
    o.resizable = field<bool>(j, "resizable");
    o.transparent = field<bool>(j, "transparent");
    o.skip_taskbar = field<bool>(j, "skip_taskbar");
    // Unlike the other flags, this one may be missing or null and then reads as false.
    o.remember_size = optional_field<bool>(j, "remember_size").value_or(false);
    o.position_unit = decode_unit(j.at("position_unit"));
    o.monitor = field<std::string>(j, "monitor");
    // Needs 64 bits: a 32-bit count of milliseconds since the epoch runs out after about 25 days.
    o.held_until = optional_field<std::int64_t>(j, "held_until");
    return o;
}

json encode_monitor(const Monitor& m) {
    return {{"name", m.name},       {"x", m.x},           {"y", m.y},
            {"width", m.width},     {"height", m.height}, {"scale_factor", m.scale_factor},
            {"primary", m.primary}, {"model", m.model}};
}

Monitor decode_monitor(const json& j) {
    if (!j.is_object()) throw json::type_error::create(302, "monitor must be an object", &j);
    // Filled by position, so the order must follow the members of `Monitor`. Swapping two of the
    // `int` fields would still compile.
    return Monitor{field<std::string>(j, "name"),
                   field<int>(j, "x"),
                   field<int>(j, "y"),
                   field<int>(j, "width"),
                   field<int>(j, "height"),
                   field<double>(j, "scale_factor"),
                   field<bool>(j, "primary"),
                   optional_field<std::string>(j, "model").value_or("")};
}

// Each message's members besides its `type`.
using to_core::CloseRequested, to_core::Displays, to_core::FocusLost, to_core::WindowEscaped, to_core::InputActivity,
    to_core::PageCall, to_core::WindowCreated, to_core::WindowDestroyed, to_core::WindowFailed, to_core::SavePathChosen;
using to_server::CloseWindow, to_server::CreateWindow, to_server::EmitEvent, to_server::FocusWindow,
    to_server::HideWindow, to_server::MoveWindow, to_server::Quit, to_server::ReplyCall, to_server::ShowWindow,
    to_server::ChooseSavePath;

// The visitor in `encode_message` picks among these overloads by the struct's type, so a variant
// alternative without one does not compile.
json encode_body(const CreateWindow& m) {
    return {{"window_id", m.window_id}, {"label", m.label}, {"options", encode_options(m.options)}};
}
json encode_body(const ShowWindow& m) { return {{"window_id", m.window_id}}; }
json encode_body(const HideWindow& m) { return {{"window_id", m.window_id}}; }
json encode_body(const FocusWindow& m) { return {{"window_id", m.window_id}}; }
json encode_body(const MoveWindow& m) { return {{"window_id", m.window_id}, {"x", m.x}, {"y", m.y}}; }
json encode_body(const CloseWindow& m) { return {{"window_id", m.window_id}}; }
json encode_body(const EmitEvent& m) {
    json j = {{"event", m.event}, {"payload", m.payload}};
    // Left out when unset, because a filler such as 0 would be read back as the id of one window.
    if (m.window_id) j["window_id"] = *m.window_id;
    return j;
}
json encode_body(const ReplyCall& m) {
    json j = {{"call_id", m.call_id}, {"ok", m.ok}};
    // Only the half that `ok` selects is sent; an `error` set on a successful reply does not reach
    // the other side.
    if (m.ok)
        j["value"] = m.value;
    else
        j["error"] = m.error;
    return j;
}
json encode_body(const Quit&) { return json::object(); }
json encode_body(const ChooseSavePath& m) {
    return {{"request_id", m.request_id},
            {"window_id", m.window_id},
            {"title", m.title},
            {"suggested_name", m.suggested_name}};
}

json encode_body(const Displays& m) {
    // Made an array from the start, so that no monitors is sent as []. A default `json` would be
    // sent as null, which the decoder refuses.
    json monitors = json::array();
    for (const auto& monitor : m.monitors) monitors.push_back(encode_monitor(monitor));
    return {{"monitors", monitors}};
}
json encode_body(const WindowCreated& m) { return {{"window_id", m.window_id}}; }
json encode_body(const WindowFailed& m) { return {{"window_id", m.window_id}, {"error", m.error}}; }
json encode_body(const WindowDestroyed& m) { return {{"window_id", m.window_id}}; }
json encode_body(const CloseRequested& m) { return {{"window_id", m.window_id}}; }
json encode_body(const FocusLost& m) { return {{"window_id", m.window_id}}; }
json encode_body(const WindowEscaped& m) { return {{"window_id", m.window_id}}; }
json encode_body(const PageCall& m) {
    return {{"window_id", m.window_id}, {"call_id", m.call_id}, {"origin", m.origin}, {"op", m.op}, {"args", m.args}};
}
json encode_body(const InputActivity&) { return json::object(); }
json encode_body(const SavePathChosen& m) {
    json j = {{"request_id", m.request_id}};
    if (m.path) j["path"] = *m.path;
    return j;
}

// An empty tag that names the message wanted. Overloads cannot differ by return type alone, so
// each `decode_body` takes one as its first parameter.
template <typename T>
using As = std::type_identity<T>;

CreateWindow decode_body(As<CreateWindow>, const json& j) {
    return {field<WindowId>(j, "window_id"), field<std::string>(j, "label"), decode_options(j.at("options"))};
}
ShowWindow decode_body(As<ShowWindow>, const json& j) { return {field<WindowId>(j, "window_id")}; }
HideWindow decode_body(As<HideWindow>, const json& j) { return {field<WindowId>(j, "window_id")}; }
FocusWindow decode_body(As<FocusWindow>, const json& j) { return {field<WindowId>(j, "window_id")}; }
MoveWindow decode_body(As<MoveWindow>, const json& j) {
    return {field<WindowId>(j, "window_id"), field<int>(j, "x"), field<int>(j, "y")};
}
CloseWindow decode_body(As<CloseWindow>, const json& j) { return {field<WindowId>(j, "window_id")}; }
// A missing payload reads as null, the same as a payload sent as null.
EmitEvent decode_body(As<EmitEvent>, const json& j) {
    return {optional_field<WindowId>(j, "window_id"), field<std::string>(j, "event"),
            j.contains("payload") ? j.at("payload") : json()};
}
// A successful reply may lack its value, which then reads as null, but a failed one must carry its
// error text. The half not selected stays null or empty even if the JSON has it.
ReplyCall decode_body(As<ReplyCall>, const json& j) {
    ReplyCall reply{field<std::int64_t>(j, "call_id"), field<bool>(j, "ok"), json(), ""};
    if (reply.ok)
        reply.value = j.contains("value") ? j.at("value") : json();
    else
        reply.error = field<std::string>(j, "error");
    return reply;
}
Quit decode_body(As<Quit>, const json&) { return {}; }
ChooseSavePath decode_body(As<ChooseSavePath>, const json& j) {
    return {field<std::int64_t>(j, "request_id"), field<WindowId>(j, "window_id"), field<std::string>(j, "title"),
            field<std::string>(j, "suggested_name")};
}

Displays decode_body(As<Displays>, const json& j) {
    const json& list = j.at("monitors");
    // Needed because looping over a `json` works for other kinds too: null would pass as an empty
    // list, and an object would yield its values.
    if (!list.is_array()) throw json::type_error::create(302, "monitors must be a list", &list);
    Displays displays;
    // One malformed monitor throws and so refuses the whole list.
    for (const auto& monitor : list) displays.monitors.push_back(decode_monitor(monitor));
    return displays;
}
WindowCreated decode_body(As<WindowCreated>, const json& j) { return {field<WindowId>(j, "window_id")}; }
WindowFailed decode_body(As<WindowFailed>, const json& j) {
    return {field<WindowId>(j, "window_id"), field<std::string>(j, "error")};
}
WindowDestroyed decode_body(As<WindowDestroyed>, const json& j) { return {field<WindowId>(j, "window_id")}; }
CloseRequested decode_body(As<CloseRequested>, const json& j) { return {field<WindowId>(j, "window_id")}; }
FocusLost decode_body(As<FocusLost>, const json& j) { return {field<WindowId>(j, "window_id")}; }
WindowEscaped decode_body(As<WindowEscaped>, const json& j) { return {field<WindowId>(j, "window_id")}; }
// Missing `args` become an empty object, not null as with a payload; `args` sent as null stay
// null.
PageCall decode_body(As<PageCall>, const json& j) {
    return {field<WindowId>(j, "window_id"), field<std::int64_t>(j, "call_id"), field<std::string>(j, "origin"),
            field<std::string>(j, "op"), j.contains("args") ? j.at("args") : json::object()};
}
InputActivity decode_body(As<InputActivity>, const json&) { return {}; }
// A null `path` reads as no path, but an empty string is kept as a path.
SavePathChosen decode_body(As<SavePathChosen>, const json& j) {
    return {field<std::int64_t>(j, "request_id"), optional_field<std::string>(j, "path")};
}

template <typename Message>
json encode_message(const Message& message) {
    return std::visit(
        [](const auto& m) {
            json j = encode_body(m);
            // `m` is a reference, which has no members to name, so its type is decayed to the
            // struct before `type` is read.
            j["type"] = std::string(std::decay_t<decltype(m)>::type);
            return j;
        },
        message);
}

// The message whose `type` is `type`, from the alternatives of the variant; none for a type
// that none of them has.
template <typename... Ts>
std::optional<std::variant<Ts...>> decode_body_of(As<std::variant<Ts...>>, const std::string& type, const json& j) {
    // The fold below compares the names from left to right and stops at the first match, since the
    // comma makes that term true. Names must therefore differ within a variant, or the later
    // alternative is never reached. For "hide_window", two comparisons fail, the third decodes a
    // `HideWindow`, and the rest are skipped.
    std::optional<std::variant<Ts...>> result;
    (void)((type == Ts::type && (result.emplace(decode_body(As<Ts>{}, j)), true)) || ...);
    return result;
}

template <typename Message>
Result<Message> decode_message(const json& message) {
    // The checks before the `try` give a message without a usable `type` its own error, as there
    // is no name yet to report.
    if (!message.is_object()) return Error{"message is not a JSON object"};
    auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return Error{"message has no type"};
    const std::string name = type->get<std::string>();
    try {
        std::optional<Message> decoded = decode_body_of(As<Message>{}, name, message);
        if (!decoded) return Error{"unknown message type \"" + name + "\""};
        return std::move(*decoded);
    } catch (const json::exception& error) {
        // Only JSON errors become an error value; other exceptions, such as running out of memory,
        // pass on to the caller.
        return Error{"malformed \"" + name + "\" message: " + error.what()};
    }
}

}  // namespace

json encode(const to_server::Message& message) { return encode_message(message); }
json encode(const to_core::Message& message) { return encode_message(message); }
// Each direction knows only its own variant, so a "page_call" given to this function is an unknown
// type.
Result<to_server::Message> decode_to_server(const json& message) { return decode_message<to_server::Message>(message); }
Result<to_core::Message> decode_to_core(const json& message) { return decode_message<to_core::Message>(message); }

}  // namespace calmora::protocol
