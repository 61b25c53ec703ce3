#pragma once

#include <string_view>

namespace orvo::net::http::detail {

// True when the pair can be sent as one header line: a non-empty name of
// visible characters without a colon, and a value without line breaks or NUL.
[[nodiscard]] bool is_sendable_header(std::string_view name, std::string_view value);

} // namespace orvo::net::http::detail
