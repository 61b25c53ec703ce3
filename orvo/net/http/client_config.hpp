#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace orvo::net::http {

// The settings a client is built with; fixed for the client's life.
struct ClientConfig {
    std::string user_agent; // no User-Agent header when empty
    std::chrono::milliseconds timeout {std::chrono::seconds(30)}; // whole request, connecting included
    std::vector<std::pair<std::string, std::string>> headers; // sent with every request
    long max_redirects = 5;
};

} // namespace orvo::net::http
