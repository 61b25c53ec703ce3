#pragma once

#include <string>
#include <string_view>

namespace orvo::json {

// Appends a JSON string literal. Quotes, backslashes and control characters are escaped;
// ill-formed UTF-8 is written as U+FFFD, so any byte string gives valid JSON.
void write_string(std::string& out, std::string_view text);

} // namespace orvo::json
