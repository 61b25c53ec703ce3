#pragma once

#include "model/library.hpp"

// The offline sample catalogue: six channels and twelve videos with their segments, comments
// and the library state around them, compiled into the program.
namespace sample {

// A new catalogue library. Every call builds fresh values, so two catalogues never share
// anything.
[[nodiscard]] model::Library catalogue();

// A library that carries only defaults ("sample data", profile "profile:local").
[[nodiscard]] model::Library empty_library();

} // namespace sample
