#include "core/app/context.hpp"

#include <exception>
#include <memory>
#include <pthread.h>
#include <unistd.h>
#include <system_error>
#include <vector>

#include <glib.h>

#include "core/app/app_config.hpp"
#include "core/model/store_service.hpp"
#include "core/system/file_system.hpp"

namespace calmora::app {
namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

std::filesystem::path find_window_icon(const std::filesystem::path& executable_directory,
                                       const std::string& application_id) {
    // Beside the executable, the repository's icons/ when run from build/, or the icon theme's
    // copy that an installation put under the same prefix.
    for (const auto& candidate :
         {executable_directory / "icons/32x32.png", executable_directory.parent_path() / "icons/32x32.png",
          executable_directory.parent_path() / "share/icons/hicolor/32x32/apps" / (application_id + ".png")}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

// The application's icon in the desktop's icon theme, where a package installed one: trays that
// prefer themed icons then draw it at their own size.
std::string installed_icon_name(const std::string& application_id) {
    std::vector<std::filesystem::path> data_directories{g_get_user_data_dir()};
    for (const gchar* const* directory = g_get_system_data_dirs(); *directory; ++directory)
        data_directories.emplace_back(*directory);
    for (const auto& directory : data_directories) {
        std::error_code error;
        const auto theme = directory / "icons" / "hicolor";
        for (std::filesystem::directory_iterator size(theme, error), end; !error && size != end; size.increment(error))
            for (const char* extension : {".png", ".svg"}) {
                std::error_code missing;
                if (std::filesystem::is_regular_file(size->path() / "apps" / (application_id + extension), missing))
                    return application_id;
            }
    }
    return {};
}

struct Job {
    std::unique_ptr<Context> context;
    std::string failure;
};

void* build_job(void* data) {
    auto* job = static_cast<Job*>(data);
    try {
        job->context = std::make_unique<Context>(build_context());
    } catch (const std::exception& error) {
        job->failure = error.what();
    } catch (...) {
        job->failure = "unknown error";
    }
    return nullptr;
}

}  // namespace

std::filesystem::path find_window_server(const std::filesystem::path& executable_directory) {
    // First beside the core, as the build folder has it; then where an installation under a
    // prefix puts it. PATH is never searched: the core starts its own window server only.
    const std::filesystem::path beside = executable_directory / window_server_name;
    for (const auto& candidate :
         {beside, executable_directory.parent_path() / "libexec/calmora" / window_server_name}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return beside;
}

Context build_context() {
    Context context;
    context.product_name = product_name;
    context.version = version;
    context.application_id = application_id;
    context.main_window = main_window_options();
    context.data_directory = model::application_data_directory(application_id);
    context.executable = system::own_executable_path();
    const auto directory =
        context.executable.empty() ? std::filesystem::current_path() : context.executable.parent_path();
    context.window_server = find_window_server(directory);
    context.window_icon = find_window_icon(directory, context.application_id);
    context.icon_name = installed_icon_name(application_id);
    return context;
}

Result<Context> build_context_on_large_stack() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_bytes);
    Job job;
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, build_job, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) return Error{"unable to create thread with 8MiB stack"};
    pthread_join(thread, nullptr);
    if (!job.context) return Error{"the generated context failed during its creation: " + job.failure};
    return std::move(*job.context);
}

}  // namespace calmora::app
