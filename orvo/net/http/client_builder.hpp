#pragma once

#include "orvo/net/http/client.hpp"
#include "orvo/net/http/client_config.hpp"
#include "orvo/net/http/http_error.hpp"

#include <chrono>
#include <expected>
#include <string>

namespace orvo::net::http {

// Collects a client's settings; `build` checks them and makes the client.
// A plain value, used on one thread.
class ClientBuilder {
public:
    ClientBuilder& user_agent(std::string agent);
    ClientBuilder& timeout(std::chrono::milliseconds limit);
    ClientBuilder& header(std::string name, std::string value);
    ClientBuilder& max_redirects(long limit);
    // Every transfer ends at once when `stop` is asked to stop (the owner ends).
    ClientBuilder& stop_with(std::stop_token stop);

    // Fails when libcurl cannot start or a header is malformed (an empty name,
    // or a line break or NUL in it or in its value).
    [[nodiscard]] std::expected<Client, HttpError> build() const;

private:
    ClientConfig config_;
};

// A builder with the defaults: no user agent, 30 seconds, 5 redirects.
[[nodiscard]] ClientBuilder blocking_client();

} // namespace orvo::net::http
