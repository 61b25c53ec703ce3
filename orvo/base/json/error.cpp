/*
 * Turns a JSON Error into its displayed text and supplies the fixed wording for each syntax kind.
 * The parser builds its errors from syntax_message, and to_string adds the position the parser
 * recorded.
 */
#include "orvo/base/json/error.hpp"

#include <fmt/format.h>

namespace orvo::json {

std::string Error::to_string() const
{
    if (line == 0)
        return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

std::string_view syntax_message(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::EofWhileParsingList:
        return "EOF while parsing a list";
    case ErrorKind::EofWhileParsingObject:
        return "EOF while parsing an object";
    case ErrorKind::EofWhileParsingString:
        return "EOF while parsing a string";
    case ErrorKind::EofWhileParsingValue:
        return "EOF while parsing a value";
    case ErrorKind::ExpectedColon:
        return "expected `:`";
    case ErrorKind::ExpectedListCommaOrEnd:
        return "expected `,` or `]`";
    case ErrorKind::ExpectedObjectCommaOrEnd:
        return "expected `,` or `}`";
    case ErrorKind::ExpectedSomeIdent:
        return "expected ident";
    case ErrorKind::ExpectedSomeValue:
        return "expected value";
    case ErrorKind::InvalidEscape:
        return "invalid escape";
    case ErrorKind::InvalidNumber:
        return "invalid number";
    case ErrorKind::NumberOutOfRange:
        return "number out of range";
    case ErrorKind::InvalidUnicodeCodePoint:
        return "invalid unicode code point";
    case ErrorKind::ControlCharacterWhileParsingString:
        // The doubled backslashes become single ones, so the message shows the escape range
        // literally.
        return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorKind::KeyMustBeAString:
        return "key must be a string";
    case ErrorKind::LoneLeadingSurrogateInHexEscape:
        return "lone leading surrogate in hex escape";
    case ErrorKind::TrailingComma:
        return "trailing comma";
    case ErrorKind::TrailingCharacters:
        return "trailing characters";
    case ErrorKind::UnexpectedEndOfHexEscape:
        return "unexpected end of hex escape";
    case ErrorKind::RecursionLimitExceeded:
        return "recursion limit exceeded";
    // Every kind from InvalidType on has no fixed wording here and falls through to this generic
    // text.
    default:
        return "invalid data";
    }
}

} // namespace orvo::json
