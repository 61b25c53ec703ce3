/*
 * Fills a ClientConfig through chained setters that clamp limits to values libcurl treats as
 * bounded. build checks that libcurl starts, that the user agent has no line break or NUL, and
 * that every header is sendable, then copies the config into a new Client.
 */
#include "orvo/net/http/client_builder.hpp"

#include "orvo/net/http/curl_global.hpp"
#include "orvo/net/http/header_check.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo::net::http {

ClientBuilder& ClientBuilder::user_agent(std::string agent)
{
    config_.user_agent = std::move(agent);
    return *this;
}

// E.g. a limit of 0 ms becomes 1 ms, because libcurl would read 0 as no time-out at all.
ClientBuilder& ClientBuilder::timeout(std::chrono::milliseconds limit)
{
    // libcurl reads zero as "no limit"; a client always has one.
    config_.timeout = std::max(limit, std::chrono::milliseconds(1));
    return *this;
}

ClientBuilder& ClientBuilder::header(std::string name, std::string value)
{
    config_.headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

ClientBuilder& ClientBuilder::stop_with(std::stop_token stop)
{
    config_.stop = std::move(stop);
    return *this;
}

// E.g. -1 becomes 0, so redirects are not followed instead of being unlimited.
ClientBuilder& ClientBuilder::max_redirects(long limit)
{
    // libcurl reads -1 as "no limit".
    config_.max_redirects = std::max(limit, 0L);
    return *this;
}

std::expected<Client, HttpError> ClientBuilder::build() const
{
    if (const CURLcode started = detail::ensure_curl_initialized(); started != CURLE_OK) {
        return std::unexpected(HttpError {
            ErrorKind::Other, fmt::format("libcurl could not start: {}", curl_easy_strerror(started))});
    }
    // The explicit length 3 keeps the NUL in the set; the literal alone would end before it.
    if (config_.user_agent.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return std::unexpected(HttpError {ErrorKind::Other, "the user agent holds a line break or NUL"});
    }
    for (const auto& [name, value] : config_.headers) {
        if (!detail::is_sendable_header(name, value)) {
            return std::unexpected(
                HttpError {ErrorKind::Other, fmt::format("malformed header \"{}\"", name)});
        }
    }
    // The builder's config is copied, so the same builder can build further clients.
    return Client(config_);
}

ClientBuilder blocking_client()
{
    return ClientBuilder {};
}

} // namespace orvo::net::http
