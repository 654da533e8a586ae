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
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // Only a whole JSON number in the range of T: converting anything else would cut or wrap
        // it, and a fraction beyond the range has no defined conversion at all.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(number);
        } else if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max())
                return static_cast<T>(number);
        }
        throw json::type_error::create(302, "expected a whole number in range, got " + value.dump(), &value);
    } else {
        return value.get<T>();
    }
}

template <typename T>
T field(const json& object, const char* name) {
    return value_as<T>(object.at(name));
}

template <typename T>
std::optional<T> optional_field(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return value_as<T>(*it);
}

const char* unit_text(PositionUnit unit) { return unit == PositionUnit::physical ? "physical" : "logical"; }

PositionUnit decode_unit(const json& j) {
    const auto text = j.get<std::string>();
    if (text == "logical") return PositionUnit::logical;
    if (text == "physical") return PositionUnit::physical;
    throw json::type_error::create(302, "position_unit must be \"logical\" or \"physical\"", &j);
}

json encode_options(const WindowOptions& o) {
    json j = {{"url", o.url},
              {"title", o.title},
              {"visible", o.visible},
              {"focused", o.focused},
              {"fullscreen", o.fullscreen},
              {"always_on_top", o.always_on_top},
              {"closable", o.closable},
              {"decorations", o.decorations},
              {"resizable", o.resizable},
              {"transparent", o.transparent},
              {"skip_taskbar", o.skip_taskbar},
              {"position_unit", unit_text(o.position_unit)},
              {"shadow", o.shadow},
              {"monitor", o.monitor}};
    if (o.width) j["width"] = *o.width;
    if (o.height) j["height"] = *o.height;
    if (o.x) j["x"] = *o.x;
    if (o.y) j["y"] = *o.y;
    return j;
}

WindowOptions decode_options(const json& j) {
    if (!j.is_object()) throw json::type_error::create(302, "options must be an object", &j);
    WindowOptions o;
    o.url = field<std::string>(j, "url");
    o.title = field<std::string>(j, "title");
    o.width = optional_field<int>(j, "width");
    o.height = optional_field<int>(j, "height");
    o.x = optional_field<int>(j, "x");
    o.y = optional_field<int>(j, "y");
    o.visible = field<bool>(j, "visible");
    o.focused = field<bool>(j, "focused");
    o.fullscreen = field<bool>(j, "fullscreen");
    o.always_on_top = field<bool>(j, "always_on_top");
    o.closable = field<bool>(j, "closable");
    o.decorations = field<bool>(j, "decorations");
    o.resizable = field<bool>(j, "resizable");
    o.transparent = field<bool>(j, "transparent");
    o.skip_taskbar = field<bool>(j, "skip_taskbar");
    o.position_unit = decode_unit(j.at("position_unit"));
    o.shadow = field<bool>(j, "shadow");
    o.monitor = field<std::string>(j, "monitor");
    return o;
}

json encode_monitor(const Monitor& m) {
    return {{"name", m.name},     {"x", m.x},
            {"y", m.y},           {"width", m.width},
            {"height", m.height}, {"scale_factor", m.scale_factor},
            {"primary", m.primary},   {"model", m.model}};
}

Monitor decode_monitor(const json& j) {
    if (!j.is_object()) throw json::type_error::create(302, "monitor must be an object", &j);
    return Monitor{field<std::string>(j, "name"),   field<int>(j, "x"),
                   field<int>(j, "y"),              field<int>(j, "width"),
                   field<int>(j, "height"),         field<double>(j, "scale_factor"),
                   field<bool>(j, "primary"),       optional_field<std::string>(j, "model").value_or("")};
}

template <typename Message, typename Decode>
Result<Message> guarded_decode(const json& message, Decode&& decode) {
    if (!message.is_object()) return Error{"message is not a JSON object"};
    auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return Error{"message has no type"};
    try {
        std::optional<Message> decoded = decode(type->get<std::string>(), message);
        if (!decoded) return Error{"unknown message type \"" + type->get<std::string>() + "\""};
        return std::move(*decoded);
    } catch (const json::exception& error) {
        return Error{"malformed \"" + type->get<std::string>() + "\" message: " + error.what()};
    }
}

}  // namespace

json encode(const to_server::Message& message) {
    using namespace to_server;
    return std::visit(
        [](const auto& m) -> json {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, CreateWindow>)
                return {{"type", "create_window"}, {"window_id", m.window_id}, {"label", m.label},
                        {"options", encode_options(m.options)}};
            else if constexpr (std::is_same_v<T, ShowWindow>)
                return {{"type", "show_window"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, HideWindow>)
                return {{"type", "hide_window"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, FocusWindow>)
                return {{"type", "focus_window"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, MoveWindow>)
                return {{"type", "move_window"}, {"window_id", m.window_id}, {"x", m.x}, {"y", m.y}};
            else if constexpr (std::is_same_v<T, CloseWindow>)
                return {{"type", "close_window"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, EmitEvent>) {
                json j = {{"type", "emit_event"}, {"event", m.event}, {"payload", m.payload}};
                if (m.window_id) j["window_id"] = *m.window_id;
                return j;
            } else if constexpr (std::is_same_v<T, ReplyCall>) {
                json j = {{"type", "reply_call"}, {"call_id", m.call_id}, {"ok", m.ok}};
                if (m.ok)
                    j["value"] = m.value;
                else
                    j["error"] = m.error;
                return j;
            } else {
                static_assert(std::is_same_v<T, Quit>);
                return {{"type", "quit"}};
            }
        },
        message);
}

json encode(const to_core::Message& message) {
    using namespace to_core;
    return std::visit(
        [](const auto& m) -> json {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Displays>) {
                json monitors = json::array();
                for (const auto& monitor : m.monitors) monitors.push_back(encode_monitor(monitor));
                return {{"type", "displays"}, {"monitors", monitors}};
            } else if constexpr (std::is_same_v<T, WindowCreated>)
                return {{"type", "window_created"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, WindowFailed>)
                return {{"type", "window_failed"}, {"window_id", m.window_id}, {"error", m.error}};
            else if constexpr (std::is_same_v<T, WindowDestroyed>)
                return {{"type", "window_destroyed"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, CloseRequested>)
                return {{"type", "close_requested"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, FocusLost>)
                return {{"type", "focus_lost"}, {"window_id", m.window_id}};
            else if constexpr (std::is_same_v<T, PageCall>)
                return {{"type", "page_call"}, {"window_id", m.window_id}, {"call_id", m.call_id},
                        {"origin", m.origin},   {"op", m.op},               {"args", m.args}};
            else {
                static_assert(std::is_same_v<T, InputActivity>);
                return {{"type", "input_activity"}};
            }
        },
        message);
}

Result<to_server::Message> decode_to_server(const json& message) {
    using namespace to_server;
    return guarded_decode<to_server::Message>(
        message, [](const std::string& type, const json& j) -> std::optional<to_server::Message> {
            if (type == "create_window")
                return CreateWindow{field<WindowId>(j, "window_id"), field<std::string>(j, "label"),
                                    decode_options(j.at("options"))};
            if (type == "show_window") return ShowWindow{field<WindowId>(j, "window_id")};
            if (type == "hide_window") return HideWindow{field<WindowId>(j, "window_id")};
            if (type == "focus_window") return FocusWindow{field<WindowId>(j, "window_id")};
            if (type == "move_window")
                return MoveWindow{field<WindowId>(j, "window_id"), field<int>(j, "x"), field<int>(j, "y")};
            if (type == "close_window") return CloseWindow{field<WindowId>(j, "window_id")};
            if (type == "emit_event")
                return EmitEvent{optional_field<WindowId>(j, "window_id"), field<std::string>(j, "event"),
                                 j.contains("payload") ? j.at("payload") : json()};
            if (type == "reply_call") {
                ReplyCall reply{field<std::int64_t>(j, "call_id"), field<bool>(j, "ok"), json(), ""};
                if (reply.ok)
                    reply.value = j.contains("value") ? j.at("value") : json();
                else
                    reply.error = field<std::string>(j, "error");
                return reply;
            }
            if (type == "quit") return Quit{};
            return std::nullopt;
        });
}

Result<to_core::Message> decode_to_core(const json& message) {
    using namespace to_core;
    return guarded_decode<to_core::Message>(
        message, [](const std::string& type, const json& j) -> std::optional<to_core::Message> {
            if (type == "displays") {
                const json& list = j.at("monitors");
                if (!list.is_array()) throw json::type_error::create(302, "monitors must be a list", &list);
                Displays displays;
                for (const auto& monitor : list) displays.monitors.push_back(decode_monitor(monitor));
                return displays;
            }
            if (type == "window_created") return WindowCreated{field<WindowId>(j, "window_id")};
            if (type == "window_failed")
                return WindowFailed{field<WindowId>(j, "window_id"), field<std::string>(j, "error")};
            if (type == "window_destroyed") return WindowDestroyed{field<WindowId>(j, "window_id")};
            if (type == "close_requested") return CloseRequested{field<WindowId>(j, "window_id")};
            if (type == "focus_lost") return FocusLost{field<WindowId>(j, "window_id")};
            if (type == "page_call")
                return PageCall{field<WindowId>(j, "window_id"), field<std::int64_t>(j, "call_id"),
                                field<std::string>(j, "origin"), field<std::string>(j, "op"),
                                j.contains("args") ? j.at("args") : json::object()};
            if (type == "input_activity") return InputActivity{};
            return std::nullopt;
        });
}

}  // namespace calmora::protocol
