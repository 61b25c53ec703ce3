#pragma once

#include <string>
#include <string_view>

// Unicode-aware text helpers (not ASCII only).
namespace orvo::text {

// True for the code points with the Unicode White_Space property.
[[nodiscard]] bool is_whitespace(char32_t code_point);

// The text without white space at either end. Ill-formed bytes are never white space.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);

// Lower-cases every scalar value, independent of the process locale; ill-formed bytes become
// U+FFFD.
[[nodiscard]] std::string to_lower(std::string_view text);

// True when any scalar value is a control character (C0, DEL or C1).
[[nodiscard]] bool has_control_character(std::string_view text);

} // namespace orvo::text
