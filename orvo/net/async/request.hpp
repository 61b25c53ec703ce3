#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::net::async {

enum class Method { Get, Post };

// Default cap on a response body; a bigger body fails the request.
inline constexpr std::size_t kDefaultBodyLimit = 32 * 1024 * 1024;

// One HTTP request. Headers are sent in the order given, and a name given twice
// is sent twice. Only http and https addresses are accepted.
struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as given for a POST (set the "content-type" header yourself).
    std::string body;
    // The whole exchange, connecting included.
    std::chrono::milliseconds timeout {std::chrono::seconds(30)};
    // 0: a redirect is answered as it is, not followed.
    long max_redirects = 5;
    std::size_t body_limit = kDefaultBodyLimit;

    Request& header(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// "application/x-www-form-urlencoded" text of the pairs, in order.
[[nodiscard]] std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace orvo::net::async
