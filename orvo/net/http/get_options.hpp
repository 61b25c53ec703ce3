#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orvo::net::http {

// Default cap on a response body.
inline constexpr std::size_t kDefaultBodyLimit = 4 * 1024 * 1024;

// What one GET adds to the client's settings.
struct GetOptions {
    // Extra request headers, e.g. {"Range", "bytes=0-2047"}. A header of the same
    // name set on the client is replaced by this one for the call.
    std::vector<std::pair<std::string, std::string>> headers;
    // Query parameters appended to the address, each name and value
    // percent-encoded.
    std::vector<std::pair<std::string, std::string>> query;
    // The transfer is aborted with ErrorKind::TooLarge once the body passes this.
    std::size_t body_limit = kDefaultBodyLimit;
};

} // namespace orvo::net::http
