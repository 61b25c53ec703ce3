#pragma once

#include <chrono>
#include <stop_token>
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
    // Once asked to stop, every transfer of the client ends at once, failing as stopped.
    std::stop_token stop;
};

} // namespace orvo::net::http
