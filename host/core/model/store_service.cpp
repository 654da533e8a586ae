#include "core/model/store_service.hpp"

#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/base/atomic_file.hpp"
#include "core/base/log.hpp"
#include "core/base/os_error.hpp"
#include "core/model/store_layout.hpp"
#include "core/system/file_system.hpp"
#include "shared/bounded_json.hpp"

// Threading: every operation of the service, the delayed save included, runs on the core's one
// GLib main thread (the delayed save is a one-shot timer of the injected TimerFactory, not a
// background task), so a store needs no lock: no two operations on it can ever overlap.

namespace calmora::model {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds auto_save_delay{100};

// --- Files ------------------------------------------------------------------------------------

std::string utc_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

// Moves `path` aside to "<path>.corrupt-<UTC time>", or with "-2", "-3" … after it when that
// name is taken: an earlier set-aside file is never replaced. Gives the new name, or nothing
// when `path` is gone.
Result<std::optional<fs::path>> set_aside(const fs::path& path) {
    const std::string base = path.string() + ".corrupt-" + utc_timestamp();
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const fs::path aside = attempt == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(attempt));
        const int error = system::rename_without_replacing(path, aside);
        if (error == 0) return std::optional<fs::path>(aside);
        if (error == ENOENT) return std::optional<fs::path>();
        if (error != EEXIST) return Error{os_error("could not set aside", path, error)};
    }
    return Error{"could not set aside " + path.string() + ": every name is taken"};
}

// Temporary files of saves that a crash interrupted: ".<name>.tmp-<pid>-<n>" of a process that
// no longer runs. Files of a running process are its own business.
void remove_stale_temporaries(const fs::path& path) {
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        long pid = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (parsed.ec != std::errc() || parsed.ptr == rest.data() || *parsed.ptr != '-' || pid <= 0) continue;
        if (pid == system::own_process_id() || system::process_may_run(pid)) continue;
        std::error_code removal;
        if (fs::remove(entry.path(), removal)) log::debug("removed " + entry.path().string() + " of an ended save");
    }
}

enum class LoadOutcome { loaded, missing, failed };

// Store directories and files hold the user's own data: others may not even list them.
constexpr mode_t file_mode = 0600;

LoadOutcome read_store_file(const fs::path& path, json& members) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return LoadOutcome::missing;
    std::ifstream file(path, std::ios::binary);
    if (!file) return LoadOutcome::failed;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return LoadOutcome::failed;
    auto parsed = parse_bounded_json(text);
    if (!parsed) {
        // Other unreadable files are the user's or a crash's doing and set aside quietly; this
        // one can only have been made to hurt, so it is named at once.
        if (parsed.error() == too_deep_text(max_json_depth))
            log::warning("store file " + path.string() + " cannot be loaded: " + parsed.error() +
                         "; it will be set aside and the defaults apply");
        return LoadOutcome::failed;
    }
    if (!parsed->is_object()) return LoadOutcome::failed;
    members = std::move(*parsed);
    return LoadOutcome::loaded;
}

// Creates the missing levels of `directory`, private to the user; levels that exist keep theirs.
Status create_private_directories(const fs::path& directory) {
    std::error_code error;
    if (directory.empty() || fs::is_directory(directory, error)) return ok_status();
    if (auto parent = create_private_directories(directory.parent_path()); !parent) return parent;
    if (const int failure = system::create_private_directory(directory); failure != 0 && failure != EEXIST)
        return Error{os_error("could not create", directory, failure)};
    if (!fs::is_directory(directory, error)) return Error{os_error("could not create", directory, ENOTDIR)};
    return ok_status();
}

}  // namespace

// --- The service ------------------------------------------------------------------------------

struct StoreService::Store {
    fs::path path;
    StoreHandle handle = 0;
    json cache = json::object();
    std::unique_ptr<Timer> auto_save;
    // The file was there but could not be loaded: it is set aside before the first save.
    bool set_aside_pending = false;
    // Delayed saves have failed since the last write that worked; one warning per such run, so
    // a failure that lasts (a full disk during a pause) is seen without one line per second.
    bool delayed_save_failing = false;
};

StoreService::StoreService(fs::path data_directory, TimerFactory& timers)
    : m_data_directory(std::move(data_directory)), m_timers(timers) {}

StoreService::~StoreService() = default;

StoreService::Store* StoreService::find(StoreHandle handle) const {
    auto found = m_stores.find(handle);
    return found == m_stores.end() ? nullptr : found->second.get();
}

Result<StoreHandle> StoreService::load(const std::string& path) {
    // The system's calls end a path at its first NUL, so "a.json\0x" would be a second store
    // in memory, kept apart from "a.json" but written to the same file.
    if (path.find('\0') != std::string::npos) return Error{"a store path cannot contain NUL"};
    fs::path resolved(path);
    if (resolved.is_relative()) {
        if (m_data_directory.empty()) return Error{"the application data directory could not be determined"};
        resolved = m_data_directory / resolved;
    }
    resolved = resolved.lexically_normal();

    if (auto found = m_registry.find(resolved); found != m_registry.end()) return found->second;

    remove_stale_temporaries(resolved);
    auto store = std::make_unique<Store>();
    store->path = resolved;
    store->handle = ++m_last_handle;
    store->auto_save = m_timers.make_timer();
    json members;
    switch (read_store_file(resolved, members)) {
        case LoadOutcome::loaded:
            for (auto& [key, value] : members.items()) store->cache[key] = std::move(value);
            break;
        case LoadOutcome::missing:
            break;
        case LoadOutcome::failed:
            store->set_aside_pending = true;
            break;
    }
    const StoreHandle handle = store->handle;
    m_registry.emplace(resolved, handle);
    m_stores.emplace(handle, std::move(store));
    return handle;
}

Result<std::pair<json, bool>> StoreService::get(StoreHandle handle, const std::string& key) const {
    const Store* store = find(handle);
    if (!store) return Error{"no store with handle " + std::to_string(handle)};
    auto found = store->cache.find(key);
    if (found == store->cache.end()) return std::pair<json, bool>{json(nullptr), false};
    return std::pair<json, bool>{*found, true};
}

Status StoreService::set(StoreHandle handle, const std::string& key, json value) {
    return change(handle, key, std::move(value), auto_save_delay, true);
}

Status StoreService::set_saving_within(StoreHandle handle, const std::string& key, json value,
                                       std::chrono::milliseconds at_most) {
    return change(handle, key, std::move(value), at_most, false);
}

Status StoreService::change(StoreHandle handle, const std::string& key, json value, std::chrono::milliseconds delay,
                            bool restart_save) {
    Store* store = find(handle);
    if (!store) return Error{"no store with handle " + std::to_string(handle)};
    // The file's object is one level above each value; a deeper value could not be saved.
    if (nests_deeper_than(value, max_json_depth - 1))
        return Error{"the value of " + key + " is " + too_deep_text(max_json_depth - 1)};
    store->cache[key] = value;
    changed.emit(StoreChange{store->path.string(), handle, key, std::move(value), true});
    // One delayed save per store. Whichever save comes first writes every change made so far.
    if (!restart_save && store->auto_save->running()) return ok_status();
    store->auto_save->start_once(delay, [this, handle] { delayed_save(handle); });
    return ok_status();
}

void StoreService::delayed_save(StoreHandle handle) {
    const Status saved = save(handle);
    Store* store = find(handle);
    if (!store || saved.ok()) return;
    if (!store->delayed_save_failing)
        log::warning("store file " + store->path.string() +
                     " could not be saved; the changes stay in memory and the next save tries again: " + saved.error());
    store->delayed_save_failing = true;
}

Status StoreService::save(StoreHandle handle) {
    Store* store = find(handle);
    if (!store) return Error{"no store with handle " + std::to_string(handle)};
    store->auto_save->stop();

    if (auto created = create_private_directories(store->path.parent_path()); !created) return created;

    auto bytes = serialize_store(store->cache);
    if (!bytes) return Error{bytes.error()};

    if (store->set_aside_pending) {
        auto aside = set_aside(store->path);
        // Keep the unreadable file rather than replace it: the values stay in memory and the
        // next save tries again.
        if (!aside) return Error{aside.error()};
        if (*aside)
            log::warning("store file " + store->path.string() + " could not be loaded; it was moved to " +
                         (*aside)->string());
        store->set_aside_pending = false;
    }
    Status written = write_file_atomically(store->path, *bytes, file_mode);
    if (written.ok()) store->delayed_save_failing = false;
    return written;
}

void StoreService::save_all() {
    for (const auto& [handle, store] : m_stores) {
        if (auto saved = save(handle); !saved)
            log::error("failed to save store " + store->path.string() + ": " + saved.error());
    }
}

fs::path application_data_directory(const std::string& application_id) {
    // Read the environment each time instead of GLib's cached user directories, so that the
    // directory follows the environment that the process (or a test) has now.
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && fs::path(data_home).is_absolute())
        return fs::path(data_home) / application_id;
    if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / application_id;
    return {};
}

}  // namespace calmora::model
