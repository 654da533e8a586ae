/*
 * Meets the heap release interface with a function doing nothing.
 */
#include "core/system/heap_release.hpp"

namespace calmora::system {

void release_free_heap() {}

}  // namespace calmora::system
