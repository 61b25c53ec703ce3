#pragma once

#include "orvo/media/image_fetcher.hpp"
#include "orvo/media/image_store.hpp"

#include <memory>
#include <stop_token>
#include <string_view>

namespace app {

inline constexpr std::string_view kImageUserAgent
    = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0";

// The fetcher of pictures: a blocking GET with a desktop browser's user agent and a
// time-out of 10 s; a scheme-relative URL ("//host/...") is fetched over https. An error
// status, a transport error or a client that could not be built gives nothing. The client
// is built by the first fetch. Once `stop` is asked to stop, a fetch under way ends at
// once. Safe to call from the image store's loader threads.
[[nodiscard]] orvo::media::ImageFetcher image_fetcher(std::stop_token stop = {});

// The application's image store over `image_fetcher`, whose fetches its end stops. Starts
// its loader threads.
[[nodiscard]] std::shared_ptr<orvo::media::ImageStore> new_image_store();
// The application's image store over another fetcher (a stand-in picture server's).
[[nodiscard]] std::shared_ptr<orvo::media::ImageStore> new_image_store(orvo::media::ImageFetcher fetcher);

} // namespace app
