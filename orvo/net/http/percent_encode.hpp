#pragma once

#include <string>
#include <string_view>

namespace orvo::net::http {

// Percent-encodes every byte but the unreserved ones (letters, digits, "-._~"), with
// upper-case hex digits, so that the text cannot change the address it is put in.
[[nodiscard]] std::string percent_encode(std::string_view text);

} // namespace orvo::net::http
