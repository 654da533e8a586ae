#include "core/model/model_operations.hpp"

#include <string>

#include "core/model/key_value_store.hpp"

namespace calmora::model {

using nlohmann::json;
using windows::CallArguments;
using windows::CallContext;

namespace {

// Pages open the application's one store file, by its name. Any other path would let a page
// write JSON over any file of the user's (an absolute path, one that climbs out with ".."), or
// hold a second copy of the store in memory, backed by the same file, whose save replaces the
// first's (a name with a NUL, which the system cuts off there).
Result<std::string> store_path_argument(const CallArguments& args) {
    CALMORA_TRY(path, args.text("path"));
    if (path != store_file_name)
        return CallArguments::invalid("path", std::string("\"") + store_file_name + "\", the store file's name");
    return path;
}

}  // namespace

void register_model_operations(windows::BridgeRouter& router, StoreService& store, SettingsStore& settings,
                               BreakStore& breaks, windows::WindowService& windows) {
    // Store.
    router.add_sync("store.load", [&store](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(path, store_path_argument(args));
        CALMORA_TRY(handle, store.load(path));
        return json(handle);
    });
    router.add_sync("store.get", [&store](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(handle, args.integer("rid"));
        CALMORA_TRY(key, args.text("key"));
        CALMORA_TRY(entry, store.get(handle, key));
        return json::array({entry.first, entry.second});
    });
    router.add_sync("store.set", [&store](const CallContext& context, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(handle, args.integer("rid"));
        CALMORA_TRY(key, args.text("key"));
        CALMORA_TRY(value, args.value("value"));
        // The settings record written whole by another window keeps the stored launch at login.
        json written = std::move(value);
        if (key == settings_key && !windows::is_main_window(context))
            if (auto stored = store.get(handle, key))
                written = with_stored_launch_at_startup(std::move(written), stored->first);
        CALMORA_TRY_STATUS(store.set(handle, key, written));
        return json(nullptr);
    });
    router.add_sync("store.save", [&store](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(handle, args.integer("rid"));
        CALMORA_TRY_STATUS(store.save(handle));
        return json(nullptr);
    });

    // Settings.
    router.add_sync("settings.get", [&settings](const CallContext&, const CallArguments&) -> Result<json> {
        return settings.settings();
    });
    router.add_sync(
        "settings.update", [&settings](const CallContext& context, const CallArguments& args) -> Result<json> {
            CALMORA_TRY(partial, args.object("partial"));
            settings.update(partial,
                            windows::is_main_window(context) ? ChangedBy::main_window : ChangedBy::another_window);
            return settings.settings();
        });

    // The main window tells its theme, which break windows that follow it take up.
    router.add_sync("settings.setTheme", [&settings](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(text, args.text("theme"));
        const auto theme = theme_from_text(text);
        if (!theme) return CallArguments::invalid("theme", "\"system\", \"light\" or \"dark\"");
        settings.set_theme(*theme);
        return json(nullptr);
    });

    // Breaks.
    router.add_sync("breaks.list",
                    [&breaks](const CallContext&, const CallArguments&) -> Result<json> { return breaks.breaks(); });
    router.add_sync("breaks.add", [&breaks](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(definition, args.object("definition"));
        breaks.add(definition);
        return breaks.breaks();
    });
    router.add_sync("breaks.update", [&breaks](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(id, args.text("id"));
        CALMORA_TRY(partial, args.object("partial"));
        breaks.update(id, partial);
        return breaks.breaks();
    });
    router.add_sync("breaks.delete", [&breaks](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(id, args.text("id"));
        breaks.remove(id);
        return breaks.breaks();
    });
    router.add_sync("breaks.toggle", [&breaks](const CallContext&, const CallArguments& args) -> Result<json> {
        CALMORA_TRY(id, args.text("id"));
        breaks.toggle(id);
        return breaks.breaks();
    });

    // Every change reaches every open page.
    settings.changed.subscribe([&windows](const json& now, const json&, ChangedBy) {
        windows.emit_to_all(windows::PageEvent::settings_changed, json{{"settings", now}});
    });
    breaks.changed.subscribe([&windows](const json& now, const json&) {
        windows.emit_to_all(windows::PageEvent::breaks_changed, json{{"breaks", now}});
    });
    store.changed.subscribe([&windows](const StoreChange& change) {
        windows.emit_to_all(windows::PageEvent::store_change, json{{"path", change.path},
                                                                   {"resourceId", change.resource_id},
                                                                   {"key", change.key},
                                                                   {"value", change.value},
                                                                   {"exists", change.exists}});
    });
}

}  // namespace calmora::model
