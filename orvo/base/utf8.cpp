/*
 * Decodes and encodes UTF-8 one scalar value at a time, for text that may be malformed. `decode`
 * is the core: `is_valid`, `to_lossy`, `count_chars` and `truncate_chars` all step through the
 * text by the length it returns. An invalid step always has length at least 1, so each ill-formed
 * subpart counts once and every walk makes progress. `encode` and `append` go the other way,
 * writing 1 to 4 bytes.
 */
#include "orvo/base/utf8.hpp"

namespace orvo::utf8 {

namespace {

bool is_continuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx, that is 0x80–0xBF.
    return (byte & 0xC0U) == 0x80U;
}

} // namespace

Decoded decode(std::string_view text, std::size_t pos)
{
    auto const byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read unchecked: the caller must keep `pos` below `text.size()`.
    unsigned char const lead = byte_at(pos);
    if (lead < 0x80U)
        return {lead, 1, true};

    std::size_t needed = 0;
    char32_t code_point = 0;
    // Bounds of the second byte; they exclude overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        needed = 1;
        code_point = lead & 0x1FU;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        needed = 2;
        code_point = lead & 0x0FU;
        // E0 raises the floor to A0, so E0 80..9F is refused at length 1.
        if (lead == 0xE0U)
            low = 0xA0U;
        if (lead == 0xEDU)
            high = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        needed = 3;
        code_point = lead & 0x07U;
        if (lead == 0xF0U)
            low = 0x90U;
        if (lead == 0xF4U)
            high = 0x8FU;
    } else {
        // Reached by 0x80–0xC1 and 0xF5–0xFF: such a byte is refused alone.
        return {replacement_character, 1, false};
    }

    std::size_t length = 1;
    for (std::size_t i = 0; i < needed; ++i) {
        // Running out returns the bytes taken so far, so a cut sequence becomes one subpart.
        if (pos + length >= text.size())
            return {replacement_character, length, false};
        unsigned char const next = byte_at(pos + length);
        // Only the second byte has narrowed bounds; later bytes just need to be continuation
        // bytes.
        bool const in_range = i == 0 ? (next >= low && next <= high) : is_continuation(next);
        if (!in_range)
            return {replacement_character, length, false};
        // For C3 A9: code_point starts at 3, and (3 << 6) | 0x29 = 0xE9.
        code_point = (code_point << 6U) | (next & 0x3FU);
        ++length;
    }
    return {code_point, length, true};
}

bool is_valid(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // ASCII bytes skip `decode`.
        if (static_cast<unsigned char>(text[pos]) < 0x80U) {
            ++pos;
            continue;
        }
        Decoded const step = decode(text, pos);
        if (!step.valid)
            return false;
        pos += step.length;
    }
    return true;
}

std::string to_lossy(std::string_view text)
{
    // Valid text is copied as it is, without being rebuilt.
    if (is_valid(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        Decoded const step = decode(text, pos);
        if (step.valid)
            out.append(text.substr(pos, step.length));
        else
            append(out, replacement_character);
        pos += step.length;
    }
    return out;
}

char* encode(char32_t code_point, char* out)
{
    // The replacement happens before the length is chosen, so these values encode as three bytes.
    if ((code_point >= 0xD800U && code_point <= 0xDFFFU) || code_point > 0x10FFFFU)
        code_point = replacement_character;
    if (code_point < 0x80U) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800U) {
        *out++ = static_cast<char>(0xC0U | (code_point >> 6U));
        *out++ = static_cast<char>(0x80U | (code_point & 0x3FU));
    } else if (code_point < 0x10000U) {
        *out++ = static_cast<char>(0xE0U | (code_point >> 12U));
        *out++ = static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU));
        *out++ = static_cast<char>(0x80U | (code_point & 0x3FU));
    } else {
        *out++ = static_cast<char>(0xF0U | (code_point >> 18U));
        *out++ = static_cast<char>(0x80U | ((code_point >> 12U) & 0x3FU));
        *out++ = static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU));
        *out++ = static_cast<char>(0x80U | (code_point & 0x3FU));
    }
    // Points one past the last byte written; the caller takes the length as the difference.
    return out;
}

void append(std::string& out, char32_t code_point)
{
    char sequence[max_sequence_length];
    out.append(sequence, encode(code_point, sequence));
}

std::size_t count_chars(std::string_view text)
{
    std::size_t count = 0;
    // Steps by the decoded length, so an invalid byte counts as one character.
    for (std::size_t pos = 0; pos < text.size(); pos += decode(text, pos).length)
        ++count;
    return count;
}

std::string_view truncate_chars(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    // Stops at `count` characters or at the end, whichever comes first, so a count past the end
    // returns the whole text.
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
        pos += decode(text, pos).length;
    return text.substr(0, pos);
}

} // namespace orvo::utf8
