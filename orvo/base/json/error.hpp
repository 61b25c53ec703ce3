#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvo::json {

// What went wrong while reading JSON. The first group are faults of the text itself, the second
// faults of a well-formed text that does not have the expected shape.
enum class ErrorKind : std::uint8_t {
    EofWhileParsingList,
    EofWhileParsingObject,
    EofWhileParsingString,
    EofWhileParsingValue,
    ExpectedColon,
    ExpectedListCommaOrEnd,
    ExpectedObjectCommaOrEnd,
    ExpectedSomeIdent,
    ExpectedSomeValue,
    InvalidEscape,
    InvalidNumber,
    NumberOutOfRange,
    InvalidUnicodeCodePoint,
    ControlCharacterWhileParsingString,
    KeyMustBeAString,
    LoneLeadingSurrogateInHexEscape,
    TrailingComma,
    TrailingCharacters,
    UnexpectedEndOfHexEscape,
    RecursionLimitExceeded,

    InvalidType,
    InvalidValue,
    InvalidLength,
    UnknownVariant,
    UnknownField,
    MissingField,
    DuplicateField,
    Custom,
};

struct Error {
    ErrorKind kind = ErrorKind::Custom;
    // The message without its position ("missing field `video_id`").
    std::string message;
    // 1-based line and column where reading stopped; 0 when not known.
    std::size_t line = 0;
    std::size_t column = 0;

    // "missing field `video_id` at line 1 column 30", or the bare message without a position.
    [[nodiscard]] std::string to_string() const;
    [[nodiscard]] bool is_syntax() const { return kind < ErrorKind::InvalidType; }
    // The text ended before the value was complete.
    [[nodiscard]] bool is_eof() const { return kind <= ErrorKind::EofWhileParsingValue; }
};

// The fixed message of a syntax fault ("trailing characters").
[[nodiscard]] std::string_view syntax_message(ErrorKind kind);

template<class T> using Result = std::expected<T, Error>;

} // namespace orvo::json
