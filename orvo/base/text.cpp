#include "orvo/base/text.hpp"

#include "orvo/base/utf8.hpp"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace orvo::text {

bool is_whitespace(char32_t c)
{
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
        return true;
    default:
        return c >= U'\u2000' && c <= U'\u200A';
    }
}

std::string_view trim_start(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        utf8::Decoded const step = utf8::decode(text, pos);
        if (!step.valid || !is_whitespace(step.code_point))
            break;
        pos += step.length;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text)
{
    // A last byte below 0x80 is a character of its own however the bytes before it are formed
    // (no sequence takes it in), so a text that ends in ASCII other than white space ends
    // there, and most texts are answered without reading them.
    if (!text.empty()) {
        auto const last = static_cast<unsigned char>(text.back());
        if (last < 0x80U && !is_whitespace(last))
            return text;
    }
    // Otherwise walk forward so that ill-formed bytes are judged the same way as by `trim_start`.
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        utf8::Decoded const step = utf8::decode(text, pos);
        pos += step.length;
        if (!step.valid || !is_whitespace(step.code_point))
            end = pos;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

std::string_view trim(std::string_view text, std::string_view characters)
{
    auto const first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return ascii_lower(x) == ascii_lower(y);
    });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool remove_prefix_ignoring_ascii_case(std::string_view& text, std::string_view prefix)
{
    if (!starts_with_ignoring_ascii_case(text, prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string to_lower(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80U) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
            ++pos;
            continue;
        }
        utf8::Decoded const step = utf8::decode(text, pos);
        pos += step.length;
        if (!step.valid) {
            utf8::append(out, utf8::replacement_character);
        } else if (step.code_point == U'\u0130') {
            // Capital I with dot above has no one-character lower case: it becomes i and a
            // combining dot above.
            out.append("i\xCC\x87");
        } else {
            utf8::append(
                out, static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(step.code_point))));
        }
    }
    return out;
}

bool has_control_character(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        utf8::Decoded const step = utf8::decode(text, pos);
        pos += step.length;
        if (step.valid && is_control_character(step.code_point))
            return true;
    }
    return false;
}

std::string one_line(std::string_view text)
{
    constexpr char32_t kPdf = U'\u202C';
    constexpr char32_t kPdi = U'\u2069';
    const auto opens_embedding
        = [](char32_t c) { return c == U'\u202A' || c == U'\u202B' || c == U'\u202D' || c == U'\u202E'; };
    const auto opens_isolate = [](char32_t c) { return c >= U'\u2066' && c <= U'\u2068'; };
    std::string out;
    out.reserve(text.size());
    // What is open, innermost last: kPdf for an embedding or override, kPdi for an isolate.
    std::vector<char32_t> open;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::Decoded step = utf8::decode(text, pos);
        pos += step.length;
        char32_t c = step.valid ? step.code_point : utf8::replacement_character;
        if (is_control_character(c) || c == U'\u2028' || c == U'\u2029') {
            c = U' ';
        } else if (opens_embedding(c)) {
            open.push_back(kPdf);
        } else if (opens_isolate(c)) {
            open.push_back(kPdi);
        } else if (c == kPdf) {
            // Closes the innermost embedding, but never one outside an open isolate.
            if (open.empty() || open.back() != kPdf) {
                continue;
            }
            open.pop_back();
        } else if (c == kPdi) {
            // Closes the innermost isolate and whatever embeddings are open inside it.
            const auto isolate = std::find(open.rbegin(), open.rend(), kPdi);
            if (isolate == open.rend()) {
                continue;
            }
            open.erase(std::next(isolate).base(), open.end());
        }
        utf8::append(out, c);
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        utf8::append(out, *it);
    }
    return out;
}

} // namespace orvo::text
