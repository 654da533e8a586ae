#include "core/model/model_operations.hpp"

#include <string>

#include "core/model/key_value_store.hpp"

namespace calmora::model {

using nlohmann::json;
using windows::CallContext;

namespace {

Result<const json*> required_argument(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name))
        return Error{std::string("invalid args: missing required key ") + name};
    return &args.at(name);
}

Error wrong_type(const char* name, const char* expected, const json& value) {
    return Error{std::string("invalid args `") + name + "`: expected " + expected + ", found " + value.type_name()};
}

Result<json> object_argument(const json& args, const char* name) {
    auto value = required_argument(args, name);
    if (!value) return Error{value.error()};
    if (!(*value)->is_object()) return wrong_type(name, "an object", **value);
    return **value;
}

Result<StoreHandle> handle_argument(const json& args, const char* name) {
    auto value = required_argument(args, name);
    if (!value) return Error{value.error()};
    const json& number = **value;
    if (number.is_number_integer()) return number.get<StoreHandle>();
    if (number.is_number_float()) {
        const double whole = number.get<double>();
        if (whole == static_cast<double>(static_cast<StoreHandle>(whole))) return static_cast<StoreHandle>(whole);
    }
    return wrong_type(name, "an integer", number);
}

// Pages open the application's one store file, by its name. Any other path would let a page
// write JSON over any file of the user's (an absolute path, one that climbs out with ".."), or
// hold a second copy of the store in memory, backed by the same file, whose save replaces the
// first's (a name with a NUL, which the system cuts off there).
Result<std::string> store_path_argument(const json& args) {
    auto path = windows::text_argument(args, "path");
    if (!path) return path;
    if (*path != store_file_name)
        return Error{std::string("invalid args `path`: expected \"") + store_file_name + "\", the store file's name"};
    return path;
}

}  // namespace

void register_model_operations(windows::BridgeRouter& router, StoreService& store, SettingsStore& settings,
                               BreakStore& breaks, windows::WindowService& windows) {
    // Store.
    router.add_sync("store.load", [&store](const CallContext&, const json& args) -> Result<json> {
        auto path = store_path_argument(args);
        if (!path) return Error{path.error()};
        auto handle = store.load(*path);
        if (!handle) return Error{handle.error()};
        return json(*handle);
    });
    router.add_sync("store.get", [&store](const CallContext&, const json& args) -> Result<json> {
        auto handle = handle_argument(args, "rid");
        if (!handle) return Error{handle.error()};
        auto key = windows::text_argument(args, "key");
        if (!key) return Error{key.error()};
        auto entry = store.get(*handle, *key);
        if (!entry) return Error{entry.error()};
        return json::array({entry->first, entry->second});
    });
    router.add_sync("store.set", [&store](const CallContext& context, const json& args) -> Result<json> {
        auto handle = handle_argument(args, "rid");
        if (!handle) return Error{handle.error()};
        auto key = windows::text_argument(args, "key");
        if (!key) return Error{key.error()};
        auto value = required_argument(args, "value");
        if (!value) return Error{value.error()};
        // The settings record written whole by another window keeps the stored launch at login.
        json written = **value;
        if (*key == settings_key && !windows::is_main_window(context))
            if (auto stored = store.get(*handle, *key))
                written = with_stored_launch_at_startup(std::move(written), stored->first);
        if (auto set = store.set(*handle, *key, written); !set) return Error{set.error()};
        return json(nullptr);
    });
    router.add_sync("store.save", [&store](const CallContext&, const json& args) -> Result<json> {
        auto handle = handle_argument(args, "rid");
        if (!handle) return Error{handle.error()};
        if (auto saved = store.save(*handle); !saved) return Error{saved.error()};
        return json(nullptr);
    });

    // Settings.
    router.add_sync("settings.get",
                    [&settings](const CallContext&, const json&) -> Result<json> { return settings.settings(); });
    router.add_sync("settings.update",
                    [&settings](const CallContext& context, const json& args) -> Result<json> {
                        auto partial = object_argument(args, "partial");
                        if (!partial) return Error{partial.error()};
                        settings.update(*partial, windows::is_main_window(context) ? ChangedBy::main_window
                                                                                   : ChangedBy::another_window);
                        return settings.settings();
                    });

    // Breaks.
    router.add_sync("breaks.list",
                    [&breaks](const CallContext&, const json&) -> Result<json> { return breaks.breaks(); });
    router.add_sync("breaks.add", [&breaks](const CallContext&, const json& args) -> Result<json> {
        auto definition = object_argument(args, "definition");
        if (!definition) return Error{definition.error()};
        breaks.add(*definition);
        return breaks.breaks();
    });
    router.add_sync("breaks.update",
                    [&breaks](const CallContext&, const json& args) -> Result<json> {
                        auto id = windows::text_argument(args, "id");
                        if (!id) return Error{id.error()};
                        auto partial = object_argument(args, "partial");
                        if (!partial) return Error{partial.error()};
                        breaks.update(*id, *partial);
                        return breaks.breaks();
                    });
    router.add_sync("breaks.delete",
                    [&breaks](const CallContext&, const json& args) -> Result<json> {
                        auto id = windows::text_argument(args, "id");
                        if (!id) return Error{id.error()};
                        breaks.remove(*id);
                        return breaks.breaks();
                    });
    router.add_sync("breaks.toggle",
                    [&breaks](const CallContext&, const json& args) -> Result<json> {
                        auto id = windows::text_argument(args, "id");
                        if (!id) return Error{id.error()};
                        breaks.toggle(*id);
                        return breaks.breaks();
                    });

    // Every change reaches every open page.
    settings.changed.subscribe([&windows](const json& now, const json&, ChangedBy) {
        windows.emit_to_all("settings-changed", json{{"settings", now}});
    });
    breaks.changed.subscribe(
        [&windows](const json& now, const json&) { windows.emit_to_all("breaks-changed", json{{"breaks", now}}); });
    store.changed.subscribe([&windows](const StoreChange& change) {
        windows.emit_to_all("store://change", json{{"path", change.path},
                                                   {"resourceId", change.resource_id},
                                                   {"key", change.key},
                                                   {"value", change.value},
                                                   {"exists", change.exists}});
    });
}

}  // namespace calmora::model
