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
        : m_text(text)
    { }

    Result<Value> parse_document()
    {
        auto value = parse_value();
        if (!value)
            return value;
        skip_whitespace();
        if (m_pos < m_text.size())
            return std::unexpected(error_here(ErrorKind::TrailingCharacters));
        return value;
    }

private:
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skip_whitespace()
    {
        while (m_pos < m_text.size()) {
            char const c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                m_line_start = m_pos + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++m_pos;
        }
    }

    // An error at the current byte (which is consumed in the count), or at the end.
    Error error_here(ErrorKind kind) const
    {
        std::size_t const column = m_pos - m_line_start + (m_pos < m_text.size() ? 1 : 0);
        return Error {kind, std::string(syntax_message(kind)), m_line, column};
    }

    Error error_before(ErrorKind kind) const
    {
        return Error {kind, std::string(syntax_message(kind)), m_line, m_pos - m_line_start};
    }

    Value finished(Value value) const
    {
        value.set_position(m_line, m_pos - m_line_start);
        return value;
    }

    Result<Value> parse_value()
    {
        skip_whitespace();
        if (at_end())
            return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
        switch (peek()) {
        case '{':
            return parse_object();
        case '[':
            return parse_array();
        case '"': {
            LUME_TRY(text, parse_string());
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
        ++m_pos;
        for (std::size_t i = 1; i < word.size(); ++i, ++m_pos) {
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            if (peek() != word[i])
                return std::unexpected(error_here(ErrorKind::ExpectedSomeIdent));
        }
        return finished(std::move(value));
    }

    Result<Value> parse_number()
    {
        std::size_t const start = m_pos;
        bool const negative = peek() == '-';
        if (negative)
            ++m_pos;
        auto const digit_here = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (!digit_here())
            return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                            : error_here(ErrorKind::InvalidNumber));
        if (peek() == '0') {
            ++m_pos;
            if (digit_here())
                return std::unexpected(error_here(ErrorKind::InvalidNumber));
        } else {
            while (digit_here())
                ++m_pos;
        }
        bool integral = true;
        if (!at_end() && peek() == '.') {
            integral = false;
            ++m_pos;
            if (!digit_here())
                return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                                : error_here(ErrorKind::InvalidNumber));
            while (digit_here())
                ++m_pos;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (!digit_here())
                return std::unexpected(at_end() ? error_here(ErrorKind::EofWhileParsingValue)
                                                : error_here(ErrorKind::InvalidNumber));
            while (digit_here())
                ++m_pos;
        }
        std::string_view const literal = m_text.substr(start, m_pos - start);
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
        std::string const copy(literal);
        errno = 0;
        double const number = std::strtod(copy.c_str(), nullptr);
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
            result = result * 16 + digit;
            ++m_pos;
        }
        return result;
    }

    Result<std::string> parse_string()
    {
        ++m_pos; // opening quote
        std::string out;
        while (true) {
            // Copy a run of ordinary bytes at once.
            std::size_t run = m_pos;
            while (run < m_text.size()) {
                auto const c = static_cast<unsigned char>(m_text[run]);
                if (c == '"' || c == '\\' || c < 0x20U || c >= 0x80U)
                    break;
                ++run;
            }
            out.append(m_text.substr(m_pos, run - m_pos));
            m_pos = run;
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
            auto const c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (c < 0x20U)
                return std::unexpected(error_here(ErrorKind::ControlCharacterWhileParsingString));
            if (c >= 0x80U) {
                utf8::Decoded const step = utf8::decode(m_text, m_pos);
                if (!step.valid)
                    return std::unexpected(error_here(ErrorKind::InvalidUnicodeCodePoint));
                out.append(m_text.substr(m_pos, step.length));
                m_pos += step.length;
                continue;
            }
            // A backslash escape.
            ++m_pos;
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
            char const escape = peek();
            ++m_pos;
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
                LUME_TRY(unit, parse_hex4());
                char32_t code_point = *unit;
                if (utf8::is_low_surrogate(*unit))
                    return std::unexpected(error_before(ErrorKind::InvalidUnicodeCodePoint));
                if (utf8::is_high_surrogate(*unit)) {
                    if (m_pos + 1 >= m_text.size() || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u') {
                        if (at_end())
                            return std::unexpected(error_here(ErrorKind::EofWhileParsingString));
                        return std::unexpected(error_here(ErrorKind::LoneLeadingSurrogateInHexEscape));
                    }
                    m_pos += 2;
                    LUME_TRY(low, parse_hex4());
                    if (!utf8::is_low_surrogate(*low))
                        return std::unexpected(error_before(ErrorKind::InvalidUnicodeCodePoint));
                    code_point = utf8::combine_surrogates(*unit, *low);
                }
                utf8::append(out, code_point);
                break;
            }
            default:
                --m_pos;
                return std::unexpected(error_here(ErrorKind::InvalidEscape));
            }
        }
    }

    Result<Value> parse_array()
    {
        if (--m_remaining_depth == 0)
            return std::unexpected(error_here(ErrorKind::RecursionLimitExceeded));
        ++m_pos;
        Value array = Value::array();
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++m_pos;
            ++m_remaining_depth;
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
                ++m_pos;
                ++m_remaining_depth;
                return finished(std::move(array));
            }
            if (peek() != ',')
                return std::unexpected(error_here(ErrorKind::ExpectedListCommaOrEnd));
            ++m_pos;
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            if (peek() == ']')
                return std::unexpected(error_here(ErrorKind::TrailingComma));
        }
    }

    Result<Value> parse_object()
    {
        if (--m_remaining_depth == 0)
            return std::unexpected(error_here(ErrorKind::RecursionLimitExceeded));
        ++m_pos;
        Value object = Value::object();
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++m_pos;
            ++m_remaining_depth;
            return finished(std::move(object));
        }
        while (true) {
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            if (peek() != '"')
                return std::unexpected(error_here(ErrorKind::KeyMustBeAString));
            LUME_TRY(name, parse_string());
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            if (peek() != ':')
                return std::unexpected(error_here(ErrorKind::ExpectedColon));
            ++m_pos;
            auto value = parse_value();
            if (!value)
                return value;
            object.push_member(std::move(*name), std::move(*value));
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingObject));
            if (peek() == '}') {
                ++m_pos;
                ++m_remaining_depth;
                return finished(std::move(object));
            }
            if (peek() != ',')
                return std::unexpected(error_here(ErrorKind::ExpectedObjectCommaOrEnd));
            ++m_pos;
            skip_whitespace();
            if (at_end())
                return std::unexpected(error_here(ErrorKind::EofWhileParsingValue));
            if (peek() == '}')
                return std::unexpected(error_here(ErrorKind::TrailingComma));
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    std::size_t m_line_start = 0;
    std::size_t m_remaining_depth = recursion_limit;
};

} // namespace

Result<Value> parse(std::string_view text)
{
    return Parser(text).parse_document();
}

} // namespace orvo::json
