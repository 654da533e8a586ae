#pragma once
// Functions of a library opened at run time (dlopen), looked up by name.

#include <dlfcn.h>

namespace calmora::system {

// Sets `function` to the symbol `name` of `handle`; false when the library lacks it.
template <typename Function>
bool resolve_symbol(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

}  // namespace calmora::system
