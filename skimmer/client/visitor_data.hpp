#pragma once

#include "orvo/net/async/http_client.hpp"
#include "skimmer/client/settings.hpp"
#include "skimmer/error.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skimmer::client {

// The pool of visitor data that requests carry. Texts come from the start page
// of the music site (its "__Secure-YEC" cookie, or the page itself); one is
// picked at random per request attempt, and every `use_limit`-th use starts a
// background fetch of one more. Only texts made of visitor-data characters are
// kept, because they go into a request header.
//
// A shared handle: copies share one pool. Thread-safe.
class VisitorDataCache {
public:
    VisitorDataCache(
        asio::any_io_executor executor, orvo::net::async::HttpClient http, const ClientSettings& settings);

    // A pooled text, or a freshly fetched one when the pool is empty.
    [[nodiscard]] asio::awaitable<std::expected<std::string, error::Error>> get() const;
    // Fetches one text and adds it to the pool, dropping the oldest beyond the size limit.
    [[nodiscard]] asio::awaitable<std::expected<std::string, error::Error>> new_visitor_data() const;
    void remove(std::string_view visitor_data) const;

    [[nodiscard]] std::vector<std::string> pool() const;
    [[nodiscard]] std::uint32_t use_count() const;

private:
    struct State;
    [[nodiscard]] static asio::awaitable<std::expected<std::string, error::Error>> fetch(
        std::shared_ptr<State> state);
    [[nodiscard]] static asio::awaitable<void> refresh(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace skimmer::client
