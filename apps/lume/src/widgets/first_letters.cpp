/*
 * Computes up to two initials from a name by walking its words byte by byte, copying each word's
 * whole first UTF-8 sequence.
 */
#include "widgets/first_letters.hpp"

namespace widgets {

namespace {

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t sequence_length(unsigned char lead)
{
    // Lead bytes from 0xf8 up, and continuation bytes 0x80 to 0xbf, count as one byte on their
    // own.
    if (lead >= 0xf0 && lead < 0xf8) {
        return 4;
    }
    if (lead >= 0xe0) {
        return lead < 0xf0 ? 3 : 1;
    }
    if (lead >= 0xc0) {
        return 2;
    }
    return 1;
}

} // namespace

std::string first_letters(std::string_view name)
{
    std::string letters;
    int words = 0;
    std::size_t i = 0;
    while (i < name.size() && words < 2) {
        while (i < name.size() && is_space(static_cast<unsigned char>(name[i]))) {
            ++i;
        }
        if (i >= name.size()) {
            break;
        }
        const auto lead = static_cast<unsigned char>(name[i]);
        // A sequence cut short by the end of the string is clamped: a lone 0xe2 as the last byte
        // yields one byte.
        const std::size_t length = std::min(sequence_length(lead), name.size() - i);
        // Only ASCII letters are upper-cased; any multibyte character is copied as it stands.
        if (length == 1 && lead >= 'a' && lead <= 'z') {
            letters.push_back(static_cast<char>(lead - 'a' + 'A'));
        } else {
            letters.append(name.substr(i, length));
        }
        ++words;
        // Skips the rest of the word so the next pass starts at the following white space.
        while (i < name.size() && !is_space(static_cast<unsigned char>(name[i]))) {
            ++i;
        }
    }
    return letters.empty() ? std::string("?") : letters;
}

} // namespace widgets
