/*
 * Asks glibc to return free heap memory; elsewhere does nothing.
 */
#include "core/system/heap_release.hpp"

#include <malloc.h>

namespace calmora::system {

void release_free_heap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace calmora::system
