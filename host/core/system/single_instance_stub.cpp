// A system Calmora has no single-instance guard for: every process runs unguarded, as where the
// guard cannot be set up.

#include "core/base/log.hpp"
#include "core/system/single_instance.hpp"

namespace calmora::system {

struct SingleInstance::Connection {};

SingleInstance::SingleInstance(std::string application_id, std::vector<std::filesystem::path> directories,
                               std::chrono::milliseconds deadline)
    : m_application_id(std::move(application_id)),
      m_directories(directories.empty() ? default_directories() : std::move(directories)),
      m_directory(m_directories.front()),
      m_deadline(deadline) {}

SingleInstance::~SingleInstance() = default;

std::vector<std::filesystem::path> SingleInstance::default_directories() {
    return {std::filesystem::path(g_get_user_runtime_dir()) / "calmora"};
}

SingleInstance::Outcome SingleInstance::acquire(const Handover&) {
    log::warning("single instance: this system has no guard; running without it");
    return Outcome::unguarded;
}

}  // namespace calmora::system
