/*
 * Builds ImageFetcher functions over a blocking HTTP client: each call issues a capped GET and
 * returns the body bytes, or logs at debug level and returns nothing.
 */
#include "orvo/media/image_fetcher.hpp"

#include "orvo/base/try.hpp"
#include "orvo/media/logger.hpp"
#include "orvo/net/http/client_builder.hpp"

namespace orvo::media {

ImageFetcher http_image_fetcher(net::http::Client client, std::size_t body_limit)
{
    // The client is moved into the closure, so the fetcher owns it for as long as any copy of the
    // function lives.
    return [client = std::move(client), body_limit](
               const std::string& url) -> std::optional<std::vector<std::uint8_t>> {
        net::http::GetOptions options;
        options.body_limit = body_limit;
        auto response = client.get(url, options);
        if (!response) {
            logger()->debug("picture fetch failed: {}", response.error().message);
            return std::nullopt;
        }
        if (!response->is_success()) {
            logger()->debug("picture fetch answered status {}", response->status);
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(response->body.begin(), response->body.end());
    };
}

std::expected<ImageFetcher, net::http::HttpError> standard_image_fetcher(
    std::string user_agent, std::stop_token stop)
{
    // A client that cannot be built becomes the returned error instead of a fetcher.
    ORVO_TRY(client,
        net::http::blocking_client()
            .user_agent(std::move(user_agent))
            .timeout(kImageFetchTimeout)
            .stop_with(std::move(stop))
            .build());
    return http_image_fetcher(std::move(*client));
}

} // namespace orvo::media
