// Prints the system idle time in milliseconds as `get_system_idle_time` answers it, for the
// end-to-end tests (which cannot call into a page). Exit code 1 with the error when the system
// cannot tell.
#include <cstdio>

#include "core/system/idle_time_linux.hpp"

int main() {
    auto source = calmora::system::make_system_idle_time_source();
    auto idle = source->idle_milliseconds();
    if (!idle) {
        std::fprintf(stderr, "%s\n", idle.error().c_str());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(*idle));
    return 0;
}
