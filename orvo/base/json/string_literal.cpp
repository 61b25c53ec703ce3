/*
 * Appends a JSON string literal by walking the text byte by byte. Bytes below 0x80 are copied or
 * escaped, and each byte of 0x80 or above starts a sequence that utf8::decode checks. A valid
 * sequence is copied whole; an invalid one is written as the replacement character.
 */
#include "orvo/base/json/string_literal.hpp"

#include "orvo/base/utf8.hpp"

namespace orvo::json {

void write_string(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80U) {
            utf8::Decoded const step = utf8::decode(text, pos);
            if (step.valid)
                out.append(text.substr(pos, step.length));
            else
                utf8::append(out, utf8::replacement_character);
            // Both branches advance by step.length, so the loop ends only if decode reports a
            // length of at least one, even for an ill-formed sequence.
            pos += step.length;
            continue;
        }
        ++pos;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20U) {
                out.append("\\u00");
                out.push_back(hex[byte >> 4U]);
                out.push_back(hex[byte & 0xFU]);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
    }
    out.push_back('"');
}

} // namespace orvo::json
