#pragma once

#include "orvo/media/image.hpp"
#include "orvo/media/image_decode.hpp"
#include "orvo/media/image_fetcher.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

namespace orvo::media {

namespace detail {
struct ImageStoreShared;
}

struct ImageStoreOptions {
    std::size_t loader_threads = 3;
    // Decoded pictures kept, by pixel bytes; the least recently asked-for go first.
    std::size_t cache_bytes = 192 * 1024 * 1024;
    // How long a failed URL answers "no picture" without being loaded again.
    std::chrono::milliseconds failure_memory {std::chrono::seconds(60)};
    std::size_t max_body_bytes = kImageBodyLimit;
    DecodeLimits decode_limits;
    // Asked to stop when the store goes. A fetcher whose transfers end with its token
    // (`standard_image_fetcher`'s `stop`) then ends the download under way at once, so the
    // store's end waits for no server.
    std::stop_source ending;
};

// Loads pictures by URL on a few loader threads and keeps the decoded ones in a
// bounded cache. Only http and https URLs (and scheme-relative "//host/..." ones,
// which mean https) reach the fetcher; any other URL fails at once.
//
// Thread-safe: every member may be called from any thread but the loaders' own (the
// destructor joins them). Pictures are handed out as shared immutable values, so one
// evicted from the cache stays valid for whoever holds it. Destroying the store drops
// what is queued, stops the fetches under way through `ImageStoreOptions::ending`, and
// joins the loader threads: it waits for no longer than a fetcher takes to notice the stop.
class ImageStore {
public:
    explicit ImageStore(ImageFetcher fetcher, ImageStoreOptions options = {});
    ~ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // The decoded picture when it is cached. Otherwise null, and a load starts
    // unless one is running or the URL failed within the failure memory.
    [[nodiscard]] std::shared_ptr<const Image> get(std::string_view url);

    // Calls `wake` on a loader thread after every load that ends from now on (loaded or
    // failed), so that a frame loop that sleeps can show the picture. An empty function
    // removes it. `wake` must be safe to call from any thread.
    void set_wake(std::function<void()> wake);

    // Loads queued or running.
    [[nodiscard]] std::size_t pending() const;
    // The pixel bytes of the pictures kept (at most `ImageStoreOptions::cache_bytes`, or the
    // newest picture alone when it is larger).
    [[nodiscard]] std::size_t cached_bytes() const;

    // Waits until no load is queued or running, at most `timeout`; returns
    // whether the store is idle.
    bool block_until_idle(std::chrono::milliseconds timeout) const;

    // Why the last load of `url` failed, while the failure is remembered.
    [[nodiscard]] std::optional<ImageError> failure(std::string_view url) const;

private:
    std::shared_ptr<detail::ImageStoreShared> shared_;
    std::vector<std::thread> loaders_;
};

} // namespace orvo::media
