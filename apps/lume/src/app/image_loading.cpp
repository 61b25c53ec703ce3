#include "app/image_loading.hpp"

#include "app/log.hpp"

#include <spdlog/spdlog.h>

#include <mutex>
#include <string>

namespace app {

namespace {

// About 24 thumbnails of 480 x 360 (675 KiB decoded; the largest ones, 1280 x 720, take 3.5
// MiB): the cards and avatars a full window shows, and part of the page the user comes back
// to; the renderer keeps the pictures it draws besides (within its own cache). Pictures past
// it are loaded again when next shown. With the renderer's and the text renderer's caches (24
// and 8 MiB) this keeps the program within about 120 MB however long it runs.
constexpr std::size_t kPictureCacheBytes = 16 * 1024 * 1024;

// The HTTP client is built by the first fetch, on a loader thread: building it loads and
// starts libcurl and its TLS library, which the window's first frame does not need.
struct LazyFetcher {
    std::stop_token stop;
    std::once_flag once;
    orvo::media::ImageFetcher fetch;

    const orvo::media::ImageFetcher& get()
    {
        std::call_once(once, [this] {
            auto built = orvo::media::standard_image_fetcher(std::string(kImageUserAgent), stop);
            if (!built) {
                logger()->warn(
                    "pictures will not load: the HTTP client could not be built: {}", built.error().message);
                fetch = [](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
                    return std::nullopt;
                };
                return;
            }
            fetch = std::move(*built);
        });
        return fetch;
    }
};

} // namespace

orvo::media::ImageFetcher image_fetcher(std::stop_token stop)
{
    auto lazy = std::make_shared<LazyFetcher>();
    lazy->stop = std::move(stop);
    return [lazy = std::move(lazy)](const std::string& url) -> std::optional<std::vector<std::uint8_t>> {
        const auto& fetch = lazy->get();
        if (url.starts_with("//")) {
            return fetch("https:" + url);
        }
        return fetch(url);
    };
}

std::shared_ptr<orvo::media::ImageStore> new_image_store()
{
    orvo::media::ImageStoreOptions options;
    options.cache_bytes = kPictureCacheBytes;
    auto fetcher = image_fetcher(options.ending.get_token());
    return std::make_shared<orvo::media::ImageStore>(std::move(fetcher), std::move(options));
}

std::shared_ptr<orvo::media::ImageStore> new_image_store(orvo::media::ImageFetcher fetcher)
{
    orvo::media::ImageStoreOptions options;
    options.cache_bytes = kPictureCacheBytes;
    return std::make_shared<orvo::media::ImageStore>(std::move(fetcher), std::move(options));
}

} // namespace app
