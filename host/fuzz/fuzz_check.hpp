#pragma once
// What the fuzz targets share: a property check that stops the run, so that a broken property
// counts as a crash for libFuzzer and for the corpus replay alike.

#include <cstdio>
#include <cstdlib>

namespace calmora::fuzz {

[[noreturn]] inline void property_failed(const char* property, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort();
}

}  // namespace calmora::fuzz

#define FUZZ_CHECK(property) \
    ((property) ? static_cast<void>(0) : ::calmora::fuzz::property_failed(#property, __FILE__, __LINE__))
