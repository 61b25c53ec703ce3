#pragma once

#include "orvo/runtime/first_frame_gate.hpp"

#include <chrono>
#include <dlfcn.h>

namespace orvo {

// Looks up `name` in a library opened with dlopen and stores it, typed, in `function`
// (null when the library lacks it); answers whether it was found. For the libraries the
// program loads on first use rather than at exec.
// Opens a library the program loads on first use (`soname` with its major version), or
// null when it cannot be loaded. A thread that asks while the window's first frame is
// pending waits for that frame first (at most 2 s): loading holds the loader's lock, which
// the UI thread needs too.
inline void* open_library_after_first_frame(const char* soname)
{
    wait_for_first_frame(std::chrono::seconds(2));
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

template<typename F> bool load_symbol(void* library, F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace orvo
