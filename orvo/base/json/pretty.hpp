#pragma once

#include "orvo/base/json/value.hpp"

#include <string>

namespace orvo::json {

// JSON text with every member and element on its own line, indented by two spaces per level,
// members as `"key": value`; empty containers stay "[]" and "{}". No line break at the end.
[[nodiscard]] std::string dump_pretty(const Value& value);

} // namespace orvo::json
