#pragma once

#include "orvo/net/http/client.hpp"
#include "orvo/net/http/http_error.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orvo::media {

// Fetches the bytes behind a picture URL, or nothing when it cannot. Called on
// the image store's loader threads, several at once: it must be thread-safe and
// own what it uses (a load in progress may finish after the store is gone).
using ImageFetcher = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& url)>;

inline constexpr std::chrono::milliseconds kImageFetchTimeout {std::chrono::seconds(10)};
inline constexpr std::size_t kImageBodyLimit = 8 * 1024 * 1024;

// A fetcher over `client`: a blocking GET whose body is capped at `body_limit`;
// an error status, a transport error or a body over the cap gives nothing.
[[nodiscard]] ImageFetcher http_image_fetcher(
    net::http::Client client, std::size_t body_limit = kImageBodyLimit);

// The standard fetcher: `net::http::blocking_client()` with `user_agent` and a
// time-out of 10 seconds; once `stop` is asked to stop, a fetch under way ends at once and
// none starts (give it the token of the store's `ImageStoreOptions::ending`). Fails only
// when the client cannot be built.
[[nodiscard]] std::expected<ImageFetcher, net::http::HttpError> standard_image_fetcher(
    std::string user_agent, std::stop_token stop = {});

} // namespace orvo::media
