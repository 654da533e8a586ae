// The store file as it may be found on disk: any bytes. Loading never fails; a JSON object no
// deeper than `max_json_depth` is loaded member by member and saved back in the store's layout, which reads back the
// same; anything else starts an empty store and is set aside, unchanged, by the first save.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <glib.h>

#include "core/base/log.hpp"
#include "core/model/store_layout.hpp"
#include "core/model/store_service.hpp"
#include "fuzz/fuzz_check.hpp"
#include "shared/bounded_json.hpp"

namespace {

namespace fs = std::filesystem;
using calmora::model::StoreService;
using nlohmann::json;

constexpr const char* store_name = "calmora_store.json";

// Saves are explicit here; the delayed save never has to happen.
class NoTimers final : public calmora::TimerFactory {
    class Idle final : public calmora::Timer {
    public:
        void start_repeating(std::chrono::milliseconds, std::function<void()>) override {}
        void start_once(std::chrono::milliseconds, std::function<void()>) override {}
        void stop() override {}
        bool running() const override { return false; }
    };

public:
    std::unique_ptr<calmora::Timer> make_timer() override { return std::make_unique<Idle>(); }
};

// One folder for the whole run, in memory where the system offers it: every input is written,
// loaded, saved and read back.
const fs::path& folder() {
    static const fs::path path = [] {
        calmora::log::set_sink([](calmora::log::Level, const std::string&) {});
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "calmora-fuzz-store-XXXXXX").string();
        FUZZ_CHECK(g_mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return path;
}

std::string read_whole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void empty_folder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder(), error)) fs::remove_all(entry.path(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    empty_folder();
    const fs::path file = folder() / store_name;
    std::ofstream(file, std::ios::binary) << bytes;

    // Within the depth every reader keeps to; deeper files are set aside like broken ones.
    const auto bounded = calmora::parse_bounded_json(bytes);
    const json parsed = bounded ? *bounded : json();
    const bool loadable = bounded && parsed.is_object();

    NoTimers timers;
    StoreService service(folder(), timers);
    auto handle = service.load(store_name);
    FUZZ_CHECK(handle.ok());
    if (loadable) {
        for (const auto& [key, value] : parsed.items()) {
            auto stored = service.get(*handle, key);
            FUZZ_CHECK(stored.ok() && stored->second && stored->first == value);
        }
    }

    // A value that the pages write goes in beside what was loaded.
    FUZZ_CHECK(service.set(*handle, "calmora_fuzz_probe", json{{"written", true}}).ok());
    auto saved = service.save(*handle);
    FUZZ_CHECK(saved.ok());

    json expected = loadable ? parsed : json::object();
    expected["calmora_fuzz_probe"] = json{{"written", true}};
    const std::string written = read_whole(file);
    const json reread = json::parse(written, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(!reread.is_discarded() && reread == expected);
    // The layout is stable: what was written is what serialising it again gives.
    auto layout = calmora::model::serialize_store(reread);
    FUZZ_CHECK(layout.ok() && *layout == written);

    // Only a file that could not be loaded is set aside, and then with its bytes unchanged.
    int set_aside = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder(), error)) {
        if (entry.path().filename() == store_name) continue;
        ++set_aside;
        FUZZ_CHECK(entry.path().filename().string().starts_with(std::string(store_name) + ".corrupt-"));
        FUZZ_CHECK(read_whole(entry.path()) == bytes);
    }
    FUZZ_CHECK(set_aside == (loadable ? 0 : 1));
    return 0;
}
