#pragma once

#include "orvo/net/http/headers.hpp"

#include <string>

namespace orvo::net::http {

// A complete answer. Any status counts as an answer; callers decide which
// statuses are errors for them.
struct Response {
    long status = 0;
    Headers headers; // of the final response when redirects were followed
    std::string body;
    std::string final_url;

    [[nodiscard]] bool is_success() const { return status >= 200 && status <= 299; }
};

} // namespace orvo::net::http
