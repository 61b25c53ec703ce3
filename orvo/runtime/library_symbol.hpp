#pragma once

#include <dlfcn.h>

namespace orvo {

// Looks up `name` in a library opened with dlopen and stores it, typed, in `function`
// (null when the library lacks it); answers whether it was found. For the libraries the
// program loads on first use rather than at exec.
template<typename F> bool load_symbol(void* library, F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace orvo
