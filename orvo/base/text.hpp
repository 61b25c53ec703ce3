#pragma once

#include <string>
#include <string_view>

// Text helpers: Unicode-aware ones for what people read and write, and ASCII ones for
// the fixed sets of formats and peers (HTTP, cookies, URL schemes, command-line flags).
namespace orvo::text {

// White space as the C locale counts it: space, tab, line feed, vertical tab, form feed
// and carriage return.
inline constexpr std::string_view ascii_whitespace = " \t\n\v\f\r";

// True for the code points with the Unicode White_Space property.
[[nodiscard]] bool is_whitespace(char32_t code_point);

// The text without white space at either end. Ill-formed bytes are never white space.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
// The text without any of the bytes of `characters` at either end, for a format whose white
// space is a fixed ASCII set: `ascii_whitespace`, or a narrower set a format or peer needs.
[[nodiscard]] std::string_view trim(std::string_view text, std::string_view characters);

// Lower-cases every scalar value, independent of the process locale; ill-formed bytes become
// U+FFFD.
[[nodiscard]] std::string to_lower(std::string_view text);

// ASCII letters lower-cased, every other byte kept: for names whose case a format ignores
// only in ASCII (header names, schemes, host names, flags), independent of the locale.
[[nodiscard]] constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);
// Drops `prefix` from the front of `text` when `text` starts with it in any ASCII case;
// answers whether it did.
bool remove_prefix_ignoring_ascii_case(std::string_view& text, std::string_view prefix);

// True for a control character: C0, DEL or C1.
[[nodiscard]] constexpr bool is_control_character(char32_t code_point)
{
    return code_point < 0x20U || (code_point >= 0x7FU && code_point <= 0x9FU);
}
// True when any well-formed scalar value is a control character; ill-formed bytes are not.
[[nodiscard]] bool has_control_character(std::string_view text);

// Text from outside made fit to show on one line or in a window title, where it must not
// break the line or reorder what follows it: control characters (C0, DEL, C1) and the line
// and paragraph separators become spaces; a bidirectional embedding, override or isolate
// left open is closed at the end (PDF or PDI), and a closing mark without its opening is
// dropped; ill-formed bytes become U+FFFD. Text without any of these comes back as it is.
[[nodiscard]] std::string one_line(std::string_view text);

} // namespace orvo::text
