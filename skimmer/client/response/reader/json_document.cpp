/*
 * Parses a JSON text into the flat node array of a JsonDocument with one loop that moves between
 * three states (value, after_value, key), keeping open arrays and objects on a fixed-size frame
 * stack instead of recursing. Scalars are parsed by helpers that push one node each. A container
 * pushes its node when it opens and gets its member count and span written when it closes, so its
 * node keeps its index while its subtree is appended after it. Strings without escapes point into
 * the text; escaped ones are decoded into one buffer that is filled front to back. Every error
 * carries its byte offset and, through locate_offset, a line and column.
 */
#include "skimmer/client/response/reader/json_document.hpp"

#include "orvo/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace skimmer::client::response {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of one hex digit in either case, for example 'B' gives 11, or -1 for any other character
// so the caller can reject the escape.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above), or 0.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end)
{
    // Only the lead bytes that start a minimal, in-range sequence are accepted. C0 and C1 are left
    // out because they could only encode ASCII in two bytes, and F5 and above are left out because
    // they lie beyond U+10FFFF.
    const unsigned char c = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Some lead bytes narrow the allowed range of the second byte. E0 needs A0 to BF, which
    // rejects overlong forms. ED needs 80 to 9F, which rejects the surrogates U+D800 to U+DFFF. F0
    // needs 90 to BF, and F4 needs 80 to 8F, which keeps the value at or below U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) {
            low = 0xA0;
        } else if (c == 0xED) {
            high = 0x9F;
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) {
            low = 0x90;
        } else if (c == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this check also keeps the reads
    // below in bounds.
    if (static_cast<std::size_t>(end - p) < length) {
        return 0;
    }
    if (p[1] < low || p[1] > high) {
        return 0;
    }
    // Bytes after the second must be plain continuation bytes, so for example E2 82 AC gives 3.
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

void locate_offset(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column)
{
    offset = std::min(offset, text.size());
    line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    column = offset - line_start + 1;
}

ReadError JsonDocument::locate(ReadError error) const
{
    // Parser errors are already located, so only errors raised later while reading values get
    // their position computed here, from the same text.
    if (!error.located()) {
        std::size_t line = 0;
        std::size_t column = 0;
        locate_offset(text_, error.offset(), line, column);
        error.set_position(line, column);
    }
    return error;
}

// A non-recursive parser: open containers live on a fixed stack of `max_depth` frames.
class JsonParser {
public:
    JsonParser(std::string_view text, JsonDocument& document)
        : begin_(text.data())
        , p_(text.data())
        , end_(text.data() + text.size())
        , document_(document)
    { }

    std::expected<void, ReadError> run();

private:
    enum class State { value, after_value, key };
    // index is the container's position in nodes_, and count is how many values (or members) have
    // been completed in it so far.
    struct Frame {
        std::uint32_t index;
        std::uint32_t count;
        bool object;
    };

    // The error offset is wherever p_ stands when the error is raised, not where the value began.
    ReadError fail(const char* message) const
    {
        ReadError error = ReadError::syntax(message, static_cast<std::size_t>(p_ - begin_));
        std::size_t line = 0;
        std::size_t column = 0;
        locate_offset({begin_, static_cast<std::size_t>(end_ - begin_)}, error.offset(), line, column);
        error.set_position(line, column);
        return error;
    }

    void skip_white_space()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    // The node's offset is taken from p_ at the moment of the call, so callers push before
    // advancing. The returned reference points into the vector, so each caller fills its node
    // before anything else is pushed.
    JsonNode& push(JsonKind kind)
    {
        JsonNode& node = document_.nodes_.emplace_back();
        node.kind = kind;
        node.offset = static_cast<std::uint32_t>(p_ - begin_);
        return node;
    }

    std::expected<void, ReadError> parse_string();
    std::expected<void, ReadError> parse_escaped_string(JsonNode& node, const char* start);
    std::expected<void, ReadError> parse_number();
    std::expected<void, ReadError> parse_literal(
        const char* word, std::size_t length, JsonKind kind, std::uint8_t flags);

    const char* begin_;
    const char* p_;
    const char* end_;
    JsonDocument& document_;
    // Bytes of decoded_ already used by earlier escaped strings; the next decoded string starts
    // right after them.
    std::size_t decoded_used_ = 0;
};

std::expected<void, ReadError> JsonParser::parse_literal(
    const char* word, std::size_t length, JsonKind kind, std::uint8_t flags)
{
    // The length is checked before memcmp, so a text ending in "tru" fails without reading past
    // the end. A word followed by other letters, such as "truex", passes here and is rejected by
    // the after_value state.
    if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
        return std::unexpected(fail("expected ident"));
    }
    JsonNode& node = push(kind);
    node.flags = flags;
    p_ += length;
    return {};
}

std::expected<void, ReadError> JsonParser::parse_number()
{
    // The node is pushed first, so its offset points at the sign or first digit.
    JsonNode& node = push(JsonKind::number);
    const char* start = p_;
    std::uint8_t flags = JsonNode::integer_flag;
    if (*p_ == '-') {
        flags |= JsonNode::negative_flag;
        ++p_;
    }
    if (p_ == end_ || !is_digit(*p_)) {
        return std::unexpected(fail("invalid number"));
    }
    // A leading zero may not be followed by more digits, so "01" fails while "0", "0.5" and "-0"
    // pass.
    if (*p_ == '0') {
        ++p_;
        if (p_ != end_ && is_digit(*p_)) {
            return std::unexpected(fail("invalid number"));
        }
    } else {
        while (p_ != end_ && is_digit(*p_)) {
            ++p_;
        }
    }
    // A fraction or exponent clears integer_flag; readers use that flag to reject "1.0" and "1e3"
    // as integers.
    if (p_ != end_ && *p_ == '.') {
        flags &= static_cast<std::uint8_t>(~JsonNode::integer_flag);
        ++p_;
        // A dot needs at least one digit after it, so "1." fails.
        if (p_ == end_ || !is_digit(*p_)) {
            return std::unexpected(fail("invalid number"));
        }
        while (p_ != end_ && is_digit(*p_)) {
            ++p_;
        }
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        flags &= static_cast<std::uint8_t>(~JsonNode::integer_flag);
        ++p_;
        // A sign is optional after e or E, but a digit must follow, so "1e+5" passes while "1e"
        // and "1e+" fail.
        if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
            ++p_;
        }
        if (p_ == end_ || !is_digit(*p_)) {
            return std::unexpected(fail("invalid number"));
        }
        while (p_ != end_ && is_digit(*p_)) {
            ++p_;
        }
    }
    // The number keeps its text as received, pointing into the source, and is not converted here.
    node.text = start;
    node.length = static_cast<std::uint32_t>(p_ - start);
    node.flags = flags;
    return {};
}

std::expected<void, ReadError> JsonParser::parse_string()
{
    // The node is pushed while p_ is still on the opening quote, so its offset is the quote.
    JsonNode& node = push(JsonKind::string);
    ++p_;
    const char* start = p_;
    // Fast path: while no escape has been seen, the string is just the span of the source between
    // the quotes.
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            node.text = start;
            node.length = static_cast<std::uint32_t>(p_ - start);
            ++p_;
            return {};
        }
        if (c == '\\') {
            // At the first backslash, decoding takes over and is given the start so that the bytes
            // already scanned are copied first.
            return parse_escaped_string(node, start);
        }
        // Raw bytes below 0x20 are rejected inside strings, so a literal newline must be written
        // as \n.
        if (c < 0x20) {
            return std::unexpected(fail("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        if (c < 0x80) {
            ++p_;
            continue;
        }
        // Multi-byte characters are validated here, so every string the document hands out is
        // valid UTF-8.
        const std::size_t length = utf8_sequence_length(
            reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
        if (length == 0) {
            return std::unexpected(fail("invalid UTF-8 in string"));
        }
        p_ += length;
    }
    return std::unexpected(fail("EOF while parsing a string"));
}

// The slow path of a string with escapes: its bytes are decoded into the document's buffer,
// which is as large as the text, since a decoded string is never longer than its source.
std::expected<void, ReadError> JsonParser::parse_escaped_string(JsonNode& node, const char* start)
{
    if (!document_.decoded_) {
        document_.decoded_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(end_ - begin_));
    }
    // decoded_used_ only grows when a string closes successfully. Any error stops the whole parse,
    // so no space is lost to failed strings.
    char* const out_start = document_.decoded_.get() + decoded_used_;
    char* out = out_start;
    std::memcpy(out, start, static_cast<std::size_t>(p_ - start));
    out += p_ - start;
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            node.text = out_start;
            node.length = static_cast<std::uint32_t>(out - out_start);
            decoded_used_ += node.length;
            ++p_;
            return {};
        }
        if (c < 0x20) {
            return std::unexpected(fail("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(
                reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
            if (length == 0) {
                return std::unexpected(fail("invalid UTF-8 in string"));
            }
            std::memcpy(out, p_, length);
            out += length;
            p_ += length;
            continue;
        }
        if (c != '\\') {
            *out++ = *p_++;
            continue;
        }
        ++p_;
        // A backslash at the very end of the text leaves the loop and reports EOF inside a string.
        if (p_ == end_) {
            break;
        }
        const char escape = *p_++;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            *out++ = escape;
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u': {
            // The lambda needs exactly four hex digits and moves p_ past them only when all four
            // are valid.
            auto read_hex = [this](std::uint32_t& value) {
                if (end_ - p_ < 4) {
                    return false;
                }
                value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hex_value(p_[i]);
                    if (digit < 0) {
                        return false;
                    }
                    value = value * 16 + static_cast<std::uint32_t>(digit);
                }
                p_ += 4;
                return true;
            };
            std::uint32_t cp = 0;
            if (!read_hex(cp)) {
                return std::unexpected(fail("invalid escape"));
            }
            // A low surrogate with no high surrogate before it cannot stand alone.
            if (orvo::utf8::is_low_surrogate(cp)) {
                return std::unexpected(fail("invalid unicode code point"));
            }
            if (orvo::utf8::is_high_surrogate(cp)) {
                std::uint32_t low = 0;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                    return std::unexpected(fail("lone leading surrogate in hex escape"));
                }
                p_ += 2;
                if (!read_hex(low)) {
                    return std::unexpected(fail("invalid escape"));
                }
                if (!orvo::utf8::is_low_surrogate(low)) {
                    return std::unexpected(fail("lone leading surrogate in hex escape"));
                }
                cp = orvo::utf8::combine_surrogates(cp, low);
            }
            // encode writes the code point as UTF-8 at out and returns the position after it.
            out = orvo::utf8::encode(cp, out);
            break;
        }
        default:
            return std::unexpected(fail("invalid escape"));
        }
    }
    return std::unexpected(fail("EOF while parsing a string"));
}

std::expected<void, ReadError> JsonParser::run()
{
    auto& nodes = document_.nodes_;
    // Offsets, lengths and spans are stored as uint32, so any text whose size does not fit below
    // that maximum is refused.
    if (static_cast<std::size_t>(end_ - begin_) >= std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(fail("input too large"));
    }
    // This is a guess of one node per eight bytes plus four, for example 104 nodes for 800 bytes,
    // to cut down reallocations. The vector still grows if more are needed.
    nodes.reserve(static_cast<std::size_t>(end_ - begin_) / 8 + 4);

    std::array<Frame, JsonDocument::max_depth> stack {};
    std::size_t depth = 0;
    // Closing a container pops its frame, stores the completed value count as the node's length,
    // and stores as span every node pushed since it opened, itself included. Example: for [1,[2]]
    // the nodes are array, 1, array, 2. The inner array closes with span 4-2=2 and count 1, and
    // the outer one with span 4 and count 2.
    auto close = [&] {
        const Frame& frame = stack[--depth];
        JsonNode& node = nodes[frame.index];
        node.length = frame.count;
        node.span = static_cast<std::uint32_t>(nodes.size() - frame.index);
    };

    State state = State::value;
    for (;;) {
        switch (state) {
        case State::value: {
            skip_white_space();
            if (p_ == end_) {
                return std::unexpected(fail("EOF while parsing a value"));
            }
            const char c = *p_;
            if (c == '{' || c == '[') {
                // The limit is checked before the push, so at most max_depth containers are ever
                // open and the stack index stays in range.
                if (depth == JsonDocument::max_depth) {
                    return std::unexpected(fail("recursion limit exceeded"));
                }
                const bool object = c == '{';
                push(object ? JsonKind::object : JsonKind::array);
                stack[depth++] = {static_cast<std::uint32_t>(nodes.size() - 1), 0, object};
                ++p_;
                skip_white_space();
                // An empty container closes at once with count 0 and span 1. It then goes to
                // after_value like any other completed value, so its parent counts it.
                if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                    ++p_;
                    close();
                    state = State::after_value;
                } else {
                    // A non-empty object expects a key first; a non-empty array expects its first
                    // element.
                    state = object ? State::key : State::value;
                }
                continue;
            }
            std::expected<void, ReadError> scalar;
            switch (c) {
            case '"':
                scalar = parse_string();
                break;
            case 't':
                scalar = parse_literal("true", 4, JsonKind::boolean, JsonNode::true_flag);
                break;
            case 'f':
                scalar = parse_literal("false", 5, JsonKind::boolean, 0);
                break;
            case 'n':
                scalar = parse_literal("null", 4, JsonKind::null, 0);
                break;
            default:
                if (c == '-' || is_digit(c)) {
                    scalar = parse_number();
                } else {
                    return std::unexpected(fail("expected value"));
                }
            }
            if (!scalar) {
                return scalar;
            }
            state = State::after_value;
            continue;
        }
        case State::after_value: {
            // Depth 0 means the root value is complete, and only white space may follow it.
            if (depth == 0) {
                skip_white_space();
                if (p_ != end_) {
                    return std::unexpected(fail("trailing characters"));
                }
                return {};
            }
            Frame& frame = stack[depth - 1];
            // The count goes up once per completed value. For an object that is once per member,
            // because the key state leads to value and never straight to after_value. A container
            // closed below also counts once in its parent.
            ++frame.count;
            skip_white_space();
            if (p_ == end_) {
                return std::unexpected(
                    fail(frame.object ? "EOF while parsing an object" : "EOF while parsing a list"));
            }
            const char close_char = frame.object ? '}' : ']';
            if (*p_ == ',') {
                ++p_;
                skip_white_space();
                // A comma must be followed by another value or key, so "[1,]" and {"a":1,} fail.
                if (p_ != end_ && *p_ == close_char) {
                    return std::unexpected(fail("trailing comma"));
                }
                state = frame.object ? State::key : State::value;
            } else if (*p_ == close_char) {
                ++p_;
                close();
            } else {
                return std::unexpected(fail(frame.object ? "expected `,` or `}`" : "expected `,` or `]`"));
            }
            continue;
        }
        case State::key: {
            skip_white_space();
            if (p_ == end_) {
                return std::unexpected(fail("EOF while parsing an object"));
            }
            if (*p_ != '"') {
                return std::unexpected(fail("key must be a string"));
            }
            // The key is pushed as a string node just before its value's subtree, which is the
            // member layout readers walk.
            if (auto key = parse_string(); !key) {
                return key;
            }
            skip_white_space();
            if (p_ == end_) {
                return std::unexpected(fail("EOF while parsing an object"));
            }
            if (*p_ != ':') {
                return std::unexpected(fail("expected `:`"));
            }
            ++p_;
            state = State::value;
            continue;
        }
        }
    }
}

std::expected<JsonDocument, ReadError> JsonDocument::parse(std::string_view text)
{
    JsonDocument document;
    // text_ is set before parsing. Nodes point into that text and into decoded_, whose heap
    // storage stays in place when the document is moved out. On failure the partly built document
    // is dropped and only the error is returned.
    document.text_ = text;
    JsonParser parser(text, document);
    if (auto parsed = parser.run(); !parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    return document;
}

} // namespace skimmer::client::response
