#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <string_view>

namespace orvo::json {

// Containers may nest at most this deep minus one; the next level is refused.
inline constexpr std::size_t recursion_limit = 128;

// Reads one JSON value surrounded by optional white space. Strict: nothing may follow it,
// texts must be well-formed UTF-8 (escapes included), numbers must fit a double. Repeated
// member names are kept so that typed readers can refuse them.
[[nodiscard]] Result<Value> parse(std::string_view text);

} // namespace orvo::json
