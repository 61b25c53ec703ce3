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

// The longest UTF-8 sequence: room `encode` needs at its output.
inline constexpr std::size_t max_sequence_length = 4;

// Writes the UTF-8 form of a scalar value at `out` and returns the end of what it wrote;
// surrogates and values above U+10FFFF become U+FFFD.
char* encode(char32_t code_point, char* out);

// Appends the UTF-8 form of a scalar value, as `encode` writes it.
void append(std::string& out, char32_t code_point);

// UTF-16 surrogate halves, as JSON's \uXXXX escapes spell characters beyond U+FFFF.
[[nodiscard]] constexpr bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xD800U && unit <= 0xDBFFU;
}

[[nodiscard]] constexpr bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xDC00U && unit <= 0xDFFFU;
}

// The scalar value that a high surrogate followed by a low one stands for.
[[nodiscard]] constexpr char32_t combine_surrogates(char32_t high, char32_t low)
{
    return 0x10000U + ((high - 0xD800U) << 10U) + (low - 0xDC00U);
}

// The number of scalar values (each ill-formed subpart counts as one).
[[nodiscard]] std::size_t count_chars(std::string_view text);

// The longest prefix holding at most `count` scalar values; it never splits a sequence.
[[nodiscard]] std::string_view truncate_chars(std::string_view text, std::size_t count);

} // namespace orvo::utf8
