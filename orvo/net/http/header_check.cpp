/*
 * Keeps a header pair from breaking the request's framing. The name must use only bytes 0x21 to
 * 0x7E other than a colon, and the value must hold no CR, LF or NUL.
 */
#include "orvo/net/http/header_check.hpp"

#include <algorithm>

namespace orvo::net::http::detail {

bool is_sendable_header(std::string_view name, std::string_view value)
{
    const bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != ':';
    });
    // The explicit length 3 is needed so that the NUL byte belongs to the set being searched.
    const bool value_ok = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    return name_ok && value_ok;
}

} // namespace orvo::net::http::detail
