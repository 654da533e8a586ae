#pragma once
// The store service: one in-memory JSON object per resolved file path, shared by every window,
// saved 100 ms after the last change, on request, and at exit. Files are written atomically
// (temporary file, fsync, rename); a file that fails to load is set aside before the first save
// would replace it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "shared/result.hpp"

namespace calmora::model {

using StoreHandle = std::int64_t;

struct StoreChange {
    std::string path;
    StoreHandle resource_id;
    std::string key;
    nlohmann::json value;  // null when the key was removed
    bool exists;
};

class StoreService {
public:
    // `data_directory`: the per-user application data directory joined with the application id;
    // empty when it cannot be determined (every load then fails).
    StoreService(std::filesystem::path data_directory, TimerFactory& timers);
    ~StoreService();

    // A relative path is joined to the data directory, an absolute one is used as it is. The first
    // load of a path reads the file; every later load of it returns the same handle and store. A
    // missing file gives an empty store; one that cannot be read or is not a JSON object gives an
    // empty store too and is set aside (renamed "<name>.corrupt-<UTC time>") by the first save.
    Result<StoreHandle> load(const std::string& path);
    // The value (null when absent) and whether the key exists.
    Result<std::pair<nlohmann::json, bool>> get(StoreHandle handle, const std::string& key) const;
    // Changes the store in memory, tells `changed`, and (re)starts the 100 ms delayed save.
    Status set(StoreHandle handle, const std::string& key, nlohmann::json value);
    // Like `set`, but the file is written within `at_most` rather than 100 ms after the last
    // change: a pending save is kept, not put off, so a value that changes every second is
    // written once per `at_most` however often it changes.
    Status set_saving_within(StoreHandle handle, const std::string& key, nlohmann::json value,
                             std::chrono::milliseconds at_most);
    // Writes the whole store now and cancels a pending delayed save. Fails with the operating
    // system's error text, or "Failed to serialize store. ..."; the store stays as it is either way.
    Status save(StoreHandle handle);
    // Saves every open store; failures are logged ("failed to save store") and the next goes on.
    void save_all();

    const std::filesystem::path& data_directory() const { return m_data_directory; }

    Signal<const StoreChange&> changed;

private:
    struct Store;
    Store* find(StoreHandle handle) const;
    // `restart_save`: a pending save is put off to `delay` from now; otherwise it is kept.
    Status change(StoreHandle handle, const std::string& key, nlohmann::json value, std::chrono::milliseconds delay,
                  bool restart_save);
    void delayed_save(StoreHandle handle);

    std::filesystem::path m_data_directory;
    TimerFactory& m_timers;
    std::map<std::filesystem::path, StoreHandle> m_registry;
    std::map<StoreHandle, std::unique_ptr<Store>> m_stores;
    StoreHandle m_last_handle = 0;
};

// The per-user data directory for `application_id`: $XDG_DATA_HOME when it is absolute, else
// ~/.local/share; empty when neither can be determined.
std::filesystem::path application_data_directory(const std::string& application_id);

}  // namespace calmora::model
