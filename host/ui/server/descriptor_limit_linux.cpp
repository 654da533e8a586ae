/*
 * Lifts this process's soft limit on open descriptors to its hard limit, which needs no privilege.
 */
#include "ui/server/descriptor_limit.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace calmora::ui {

Result<unsigned long long> raise_descriptor_limit() {
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Error{std::string("cannot read the descriptor limit: ") + std::strerror(errno)};
    // Nothing to raise, so no second system call. With a soft limit of 1024 and a hard one of
    // 4096, the code goes on and returns 4096.
    if (limit.rlim_cur == limit.rlim_max) return static_cast<unsigned long long>(limit.rlim_cur);
    const rlim_t was = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Error{"cannot raise the descriptor limit from " + std::to_string(was) + ": " + std::strerror(errno)};
    return static_cast<unsigned long long>(limit.rlim_cur);
}

}  // namespace calmora::ui
