#include "app/image_loading.hpp"

#include "app/log.hpp"

#include <spdlog/spdlog.h>

#include <string>

namespace app {

orvo::media::ImageFetcher image_fetcher()
{
    auto fetcher = orvo::media::standard_image_fetcher(std::string(kImageUserAgent));
    if (!fetcher) {
        logger()->warn("pictures will not load: the HTTP client could not be built: {}", fetcher.error().message);
        return [](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return std::nullopt; };
    }
    return [fetch = std::move(*fetcher)](const std::string& url) -> std::optional<std::vector<std::uint8_t>> {
        if (url.starts_with("//")) {
            return fetch("https:" + url);
        }
        return fetch(url);
    };
}

std::shared_ptr<orvo::media::ImageStore> new_image_store()
{
    return std::make_shared<orvo::media::ImageStore>(image_fetcher());
}

} // namespace app
