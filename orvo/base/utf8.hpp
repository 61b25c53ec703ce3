#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers for text that comes from outside and may be malformed.
namespace orvo::utf8 {

inline constexpr char32_t replacement_character = U'\uFFFD';

// One step of decoding. An invalid sequence yields `valid` false and the length of its maximal
// ill-formed subpart (at least 1), so a lossy decoder emits one U+FFFD for it.
struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the sequence that starts at `pos`; `pos` must be below `text.size()`.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t pos);

[[nodiscard]] bool is_valid(std::string_view text);

// The text with each maximal ill-formed subpart replaced by U+FFFD.
[[nodiscard]] std::string to_lossy(std::string_view text);

// Appends the UTF-8 form of a scalar value; surrogates and values above U+10FFFF become U+FFFD.
void append(std::string& out, char32_t code_point);

// The number of scalar values (each ill-formed subpart counts as one).
[[nodiscard]] std::size_t count_chars(std::string_view text);

// The longest prefix holding at most `count` scalar values; it never splits a sequence.
[[nodiscard]] std::string_view truncate_chars(std::string_view text, std::size_t count);

} // namespace orvo::utf8
