#pragma once

#include "orvo/net/http/client_config.hpp"
#include "orvo/net/http/get_options.hpp"
#include "orvo/net/http/http_error.hpp"
#include "orvo/net/http/response.hpp"

#include <expected>
#include <memory>
#include <string_view>

namespace orvo::net::http {

namespace detail {
class HandlePool;
}

// A blocking HTTP client. Only http and https are spoken, for the first request
// and for every redirect. Build one with `blocking_client()`.
//
// Thread-safe: one client (or copies of it, which share connections) may serve
// `get` calls from several threads at once; each call blocks its own thread for
// at most the time-out.
class Client {
public:
    // GETs `url`, following redirects up to the client's limit. Every status is
    // an answer; transport failures, time-outs, refused addresses and bodies over
    // `options.body_limit` are errors.
    [[nodiscard]] std::expected<Response, HttpError> get(
        std::string_view url, const GetOptions& options = {}) const;

    [[nodiscard]] const ClientConfig& config() const { return *config_; }

private:
    friend class ClientBuilder;
    explicit Client(ClientConfig config);

    std::shared_ptr<const ClientConfig> config_;
    std::shared_ptr<detail::HandlePool> pool_;
};

} // namespace orvo::net::http
