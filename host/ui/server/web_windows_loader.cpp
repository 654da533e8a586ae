#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "core/base/log.hpp"
#include "ui/server/web_windows.hpp"

namespace calmora::ui {
namespace {

std::filesystem::path module_path() {
    std::error_code error;
    const auto executable = std::filesystem::canonical("/proc/self/exe", error);
    if (error) return web_windows_module_name;
    return executable.parent_path() / web_windows_module_name;
}

}  // namespace

Result<std::unique_ptr<WebWindows>> load_web_windows(const AssetTable& assets) {
    static MakeWebWindows make = nullptr;
    if (!make) {
        const auto path = module_path();
        // Global, so the engine's own symbols that the module looks up at run time (its allocator's,
        // EGL's) are found; never unloaded, since WebKit's threads outlive any attempt.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        if (!module) return Error{std::string("the web windows cannot be loaded: ") + dlerror()};
        make = reinterpret_cast<MakeWebWindows>(dlsym(module, make_web_windows_symbol));
        if (!make) return Error{path.string() + " is not calmora's web windows module"};
        log::debug("web engine loaded from " + path.string());
    }
    WebWindows* windows = make(assets);
    if (!windows) return Error{"the web engine could not start"};
    return std::unique_ptr<WebWindows>(windows);
}

}  // namespace calmora::ui
