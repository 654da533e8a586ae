#pragma once
// The core spends most of the day waiting. What a break's messages and records took from the heap
// is freed when the break's window server has gone, but the allocator keeps the pages it wrote, so
// the core's written memory crept up break after break as the free space moved about the heap.

namespace calmora::system {

// Gives the heap's wholly free pages back to the system (where the platform's allocator can).
void release_free_heap();

}  // namespace calmora::system
