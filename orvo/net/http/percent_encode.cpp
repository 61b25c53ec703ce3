/*
 * Builds a copy of a string that is safe to place in an address, one byte at a time.
 */
#include "orvo/net/http/percent_encode.hpp"

namespace orvo::net::http {

std::string percent_encode(std::string_view text)
{
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // Each escaped byte becomes two hex digits, from its high and low nibble: a space,
            // 0x20, gives "%20", and 0xE9 gives "%E9".
            encoded.push_back(kHex[byte >> 4U]);
            encoded.push_back(kHex[byte & 0x0FU]);
        }
    }
    return encoded;
}

} // namespace orvo::net::http
