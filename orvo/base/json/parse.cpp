/*
 * Reads a whole JSON text into a Value tree by recursive descent. parse makes a fresh Parser,
 * which walks the text with one byte offset and tracks the current line and where it began, so
 * each error and each finished value carries a line and a column. Nesting is bounded by one depth
 * counter shared by parse_array and parse_object. Integers become 64-bit signed or unsigned values
 * when they fit, and every other number becomes a double. The first failure stops reading and is
 * returned as an Error.
 */
#include "orvo/base/json/parse.hpp"

#include "orvo/base/try.hpp"
#include "orvo/base/utf8.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvo::json {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text)
        : text_(text)
    { }

    Result<Value> parse_document()
    {
        // Only whitespace may follow the value; "1 2" fails with TrailingCharacters at the 2.
        auto value = parse_value();
        if (!value)
            return value;
        skip_whitespace();
        if (pos_ < text_.size())
            return std::unexpected(error_here(ErrorKind::TrailingCharacters));
        return value;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // peek has no bounds check, so every caller tests at_end first.
    char peek() const { return text_[pos_]; }

    void skip_whitespace()
    {
        while (pos_ < text_.size()) {
            char const c = text_[pos_];
            // A newline advances the line count and records where the next line begins, which
            // every column computation subtracts.
            if (c == '\n') {
                ++line_;
                line_start_ = pos_ + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // An error at the current byte (which is consumed in the count), or at the end.
    Error error_here(ErrorKind kind) const
    {
        // The offset from the line start is 0-based, so adding one gives the current byte a
        // 1-based column. At the end there is no current byte, and the column then names the last
        // byte read.
        std::size_t const column = pos_ - line_start_ + (pos_ < text_.size() ? 1 : 0);
        return Error {kind, std::string(syntax_message(kind)), line_, column};
    }

    Error error_before(ErrorKind kind) const
    {
        // Points at the byte just consumed; it is used where the fault lies in text already read,
        // such as a finished escape or number.
        return Error {kind, std::string(syntax_message(kind)), line_, pos_ - line_start_};
    }

    Value finished(Value value) const
    {
        // Stores the line and the 1-based column of the value's last byte.
        value.set_position(line_, pos_ - line_start_);
        return value;
    }

    Result<Value> parse_value()
    {
        skip_whitespace();
        if (at_end())
            return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
        // The first byte decides the kind; for literals only the first letter is checked here, and
        // parse_literal spells out the rest.
        switch (peek()) {
        case '{':
            return parse_object();
        case '[':
            return parse_array();
        case '"': {
            ORVO_TRY(text, parse_string());
            return finished(Value(std::move(*text)));
        }
        case 't':
            return parse_literal("true", Value(true));
        case 'f':
            return parse_literal("false", Value(false));
        case 'n':
            return parse_literal("null", Value());
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parse_number();
            return std::unexpected(error_here(ErrorKind::ExpectedSomeValue));
        }
    }

    Result<Value> parse_literal(std::string_view word, Value value)
    {
        // The caller already matched the first letter, so checking starts at the second.
        ++pos_;
        for (std::size_t i = 1; i < word.size(); ++i, ++pos_) {
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            // "trux" fails at the x with ExpectedSomeIdent. A literal followed by more letters,
            // such as "truex", ends here and is rejected by whoever reads the next byte.
            if (peek() != word[i])
                return std::unexpected(error_here(ErrorKind::ExpectedSomeIdent));
        }
        return finished(std::move(value));
    }

    Result<Value> parse_number()
    {
        std::size_t const start = pos_;
        bool const negative = peek() == '-';
        if (negative)
            ++pos_;
        auto const digit_here = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (!digit_here())
            return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                            : error_here(ErrorKind::InvalidNumber));
        // A leading zero may not be followed by digits: "0" and "0.5" read, but "012" fails at the
        // 1.
        if (peek() == '0') {
            ++pos_;
            if (digit_here())
                return std::unexpected(error_here(ErrorKind::InvalidNumber));
        } else {
            while (digit_here())
                ++pos_;
        }
        bool integral = true;
        if (!at_end() && peek() == '.') {
            integral = false;
            ++pos_;
            // A fraction or exponent needs at least one digit, so "1." and "1e" fail; running out
            // of text there counts as an unfinished value.
            if (!digit_here())
                return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                                : error_here(ErrorKind::InvalidNumber));
            while (digit_here())
                ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++pos_;
            if (!digit_here())
                return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                                : error_here(ErrorKind::InvalidNumber));
            while (digit_here())
                ++pos_;
        }
        std::string_view const literal = text_.substr(start, pos_ - start);
        // Negative integers go to int64 and all others to uint64. from_chars must consume the
        // whole literal, and a value out of range, such as 18446744073709551616, falls through to
        // the float path.
        if (integral) {
            if (negative) {
                std::int64_t number = 0;
                auto const [end, ec]
                    = std::from_chars(literal.data(), literal.data() + literal.size(), number);
                if (ec == std::errc() && end == literal.data() + literal.size())
                    return finished(Value(number));
            } else {
                std::uint64_t number = 0;
                auto const [end, ec]
                    = std::from_chars(literal.data(), literal.data() + literal.size(), number);
                if (ec == std::errc() && end == literal.data() + literal.size())
                    return finished(Value(number));
            }
            // Integers beyond 64 bits are read as floats, like any reader that keeps doubles.
        }
        // strtod needs a terminated string and the view points into the middle of the text, so the
        // literal is copied first.
        std::string const copy(literal);
        errno = 0;
        double const number = std::strtod(copy.c_str(), nullptr);
        // Only overflow to infinity is refused; an exponent that is too small just gives zero or a
        // tiny value.
        if (std::isinf(number))
            return std::unexpected(error_before(ErrorKind::NumberOutOfRange));
        return finished(Value(number));
    }

    Result<std::uint32_t> parse_hex4()
    {
        std::uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
            char const c = peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::unexpected(error_here(ErrorKind::InvalidEscape));
            // Digits accumulate most significant first, so "00e9" gives 0xE9.
            result = result * 16 + digit;
            ++pos_;
        }
        return result;
    }

    Result<std::string> parse_string()
    {
        ++pos_; // opening quote
        std::string out;
        while (true) {
            // Copy a run of ordinary bytes at once.
            std::size_t run = pos_;
            while (run < text_.size()) {
                auto const c = static_cast<unsigned char>(text_[run]);
                if (c == '"' || c == '\\' || c < 0x20U || c >= 0x80U)
                    break;
                ++run;
            }
            out.append(text_.substr(pos_, run - pos_));
            pos_ = run;
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
            auto const c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Raw control bytes, tab and newline included, must be escaped inside a string.
            if (c < 0x20U)
                return std::unexpected(error_here(ErrorKind::ControlCharacterWhileParsingString));
            if (c >= 0x80U) {
                // Non-ASCII bytes are checked as one whole UTF-8 sequence and copied unchanged, so
                // the result stays well-formed.
                utf8::Decoded const step = utf8::decode(text_, pos_);
                if (!step.valid)
                    return std::unexpected(error_here(ErrorKind::InvalidUnicodeCodePoint));
                out.append(text_.substr(pos_, step.length));
                pos_ += step.length;
                continue;
            }
            // A backslash escape.
            ++pos_;
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
            char const escape = peek();
            ++pos_;
            switch (escape) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                ORVO_TRY(unit, parse_hex4());
                char32_t code_point = *unit;
                if (utf8::is_low_surrogate(*unit))
                    return std::unexpected(error_before(ErrorKind::InvalidUnicodeCodePoint));
                if (utf8::is_high_surrogate(*unit)) {
                    // The next two bytes must be a backslash and a u; if the text ends there, the
                    // error reports an unfinished string instead.
                    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                        if (at_end())
                            return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
                        return std::unexpected(error_here(ErrorKind::LoneLeadingSurrogateInHexEscape));
                    }
                    pos_ += 2;
                    ORVO_TRY(low, parse_hex4());
                    if (!utf8::is_low_surrogate(*low))
                        return std::unexpected(error_before(ErrorKind::InvalidUnicodeCodePoint));
                    code_point = utf8::combine_surrogates(*unit, *low);
                }
                utf8::append(out, code_point);
                break;
            }
            default:
                // Stepping back makes the error point at the unknown escape letter rather than
                // past it.
                --pos_;
                return std::unexpected(error_here(ErrorKind::InvalidEscape));
            }
        }
    }

    Result<Value> parse_array()
    {
        // Each opening bracket spends one level of depth, which is given back when the bracket
        // closes. Reaching zero stops deeply nested input before the recursion grows further.
        if (--remaining_depth_ == 0)
            return std::unexpected(error_here(ErrorKind::RecursionLimitExceeded));
        ++pos_;
        Value array = Value::array();
        skip_whitespace();
        // An empty array closes at once, because the loop below requires a value after the bracket
        // and after every comma.
        if (!at_end() && peek() == ']') {
            ++pos_;
            ++remaining_depth_;
            return finished(std::move(array));
        }
        while (true) {
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingList));
            auto item = parse_value();
            if (!item)
                return item;
            array.push_back(std::move(*item));
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingList));
            if (peek() == ']') {
                ++pos_;
                ++remaining_depth_;
                return finished(std::move(array));
            }
            if (peek() != ',')
                return std::unexpected(error_here(ErrorKind::ExpectedListCommaOrEnd));
            ++pos_;
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            // A comma just before the closing bracket, as in [1,], is reported as TrailingComma
            // rather than as a missing value.
            if (peek() == ']')
                return std::unexpected(error_here(ErrorKind::TrailingComma));
        }
    }

    Result<Value> parse_object()
    {
        if (--remaining_depth_ == 0)
            return std::unexpected(error_here(ErrorKind::RecursionLimitExceeded));
        ++pos_;
        Value object = Value::object();
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++pos_;
            ++remaining_depth_;
            return finished(std::move(object));
        }
        while (true) {
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            // Keys must start with a quote, so {1:2} fails with KeyMustBeAString.
            if (peek() != '"')
                return std::unexpected(error_here(ErrorKind::KeyMustBeAString));
            ORVO_TRY(name, parse_string());
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            if (peek() != ':')
                return std::unexpected(error_here(ErrorKind::ExpectedColon));
            ++pos_;
            auto value = parse_value();
            if (!value)
                return value;
            // Repeated keys are not checked here; each member goes to push_member in text order.
            object.push_member(std::move(*name), std::move(*value));
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            if (peek() == '}') {
                ++pos_;
                ++remaining_depth_;
                return finished(std::move(object));
            }
            if (peek() != ',')
                return std::unexpected(error_here(ErrorKind::ExpectedObjectCommaOrEnd));
            ++pos_;
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            if (peek() == '}')
                return std::unexpected(error_here(ErrorKind::TrailingComma));
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    // Counts down from recursion_limit as arrays and objects open.
    std::size_t remaining_depth_ = recursion_limit;
};

} // namespace

Result<Value> parse(std::string_view text)
{
    return Parser(text).parse_document();
}

} // namespace orvo::json
