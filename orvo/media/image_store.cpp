/*
 * Keeps a URL-keyed picture cache served by loader threads that share one mutex-guarded state with
 * the store. get answers from the cache or queues the URL, marking it in flight. A loader takes
 * URLs from the queue and fetches and decodes them without holding the lock. It then stores either
 * the picture in a recency list bounded by bytes or a timed failure, clears the in-flight mark and
 * calls the wake function. The destructor sets stopping, empties the queue, stops the ending token
 * and joins the threads.
 */
#include "orvo/media/image_store.hpp"

#include "orvo/media/logger.hpp"
#include "orvo/media/url_check.hpp"
#include "orvo/runtime/named_thread.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace orvo::media {

namespace detail {

// Transparent hashing lets the maps and set be searched with a string_view, as get and failure do,
// without building a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

struct CachedImage {
    std::string url;
    std::shared_ptr<const Image> image;
};

struct Failure {
    ImageError error;
    std::chrono::steady_clock::time_point at;
};

// State shared by the store and its loader threads; every field below the mutex
// is guarded by it. The fetcher and options are fixed at construction.
struct ImageStoreShared {
    ImageFetcher fetcher;
    ImageStoreOptions options;

    mutable std::mutex mutex;
    std::condition_variable work_ready; // queue gained a URL, or stopping
    mutable std::condition_variable became_idle; // a load ended
    bool stopping = false;
    std::deque<std::string> queue;
    std::unordered_set<std::string, StringHash, std::equal_to<>> in_flight; // queued or running
    std::list<CachedImage> recent; // most recently asked-for first
    std::unordered_map<std::string, std::list<CachedImage>::iterator, StringHash, std::equal_to<>> cached;
    std::size_t cached_bytes = 0;
    std::unordered_map<std::string, Failure, StringHash, std::equal_to<>> failures;
    // Called after each load ends, outside the lock, on the loader's thread.
    std::function<void()> on_loaded;
};

} // namespace detail

namespace {

using detail::ImageStoreShared;

// Past this many remembered failures, expired ones are swept on the next insert.
constexpr std::size_t kFailureSweepThreshold = 512;

// Accepts http and https URLs and scheme-relative "//host" ones; "///" is refused because no host
// follows the slashes.
bool is_fetchable(std::string_view url)
{
    return is_http_url(url) || (url.starts_with("//") && !url.starts_with("///"));
}

// Expired entries are erased only once 512 are stored. A repeat failure of the same URL replaces
// the old entry and restarts its timer.
void remember_failure(ImageStoreShared& shared, std::string url, ImageError error)
{
    const auto now = std::chrono::steady_clock::now();
    if (shared.failures.size() >= kFailureSweepThreshold) {
        std::erase_if(shared.failures,
            [&](const auto& entry) { return now - entry.second.at >= shared.options.failure_memory; });
    }
    shared.failures.insert_or_assign(std::move(url), detail::Failure {std::move(error), now});
}

// Puts the picture at the front of the recency list and evicts from the back while over the cap.
// With the default 192 MiB cap and 4096x4096 pictures of 64 MiB each, the fourth insert reaches
// 256 MiB and evicts one, leaving 192 MiB.
void insert_cached(ImageStoreShared& shared, std::string url, std::shared_ptr<const Image> image)
{
    shared.cached_bytes += image->byte_size();
    shared.recent.push_front({url, std::move(image)});
    shared.cached.insert_or_assign(std::move(url), shared.recent.begin());
    // The newest picture stays even when it alone passes the cap.
    while (shared.cached_bytes > shared.options.cache_bytes && shared.recent.size() > 1) {
        const auto& oldest = shared.recent.back();
        shared.cached_bytes -= oldest.image->byte_size();
        shared.cached.erase(oldest.url);
        shared.recent.pop_back();
    }
}

// The byte count is checked against max_body_bytes before decoding, whatever cap the fetcher
// itself applies.
std::expected<Image, ImageError> fetch_and_decode(const ImageStoreShared& shared, const std::string& url)
{
    const std::optional<std::vector<std::uint8_t>> bytes = shared.fetcher(url);
    if (!bytes) {
        return std::unexpected(ImageError {ImageErrorKind::Fetch, "nothing was fetched"});
    }
    if (bytes->size() > shared.options.max_body_bytes) {
        return std::unexpected(ImageError {
            ImageErrorKind::TooLarge, fmt::format("{} bytes pass the body limit", bytes->size())});
    }
    return decode_image(*bytes, shared.options.decode_limits);
}

// A load that throws (a fetcher's own failure, or memory running out) is a
// failed load like any other, so the URL never stays pending.
std::expected<Image, ImageError> load(const ImageStoreShared& shared, const std::string& url)
{
    try {
        return fetch_and_decode(shared, url);
    } catch (const std::exception& error) {
        return std::unexpected(
            ImageError {ImageErrorKind::Fetch, fmt::format("the load failed: {}", error.what())});
    }
}

// Holds the lock except while loading and while calling the wake function. The result is stored in
// the cache or the failures before the URL leaves in_flight. A concurrent get therefore sees the
// URL as pending or as done, and never queues it twice.
void run_loader(const std::shared_ptr<ImageStoreShared>& shared)
{
    std::unique_lock lock(shared->mutex);
    while (true) {
        shared->work_ready.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
        if (shared->stopping) {
            return;
        }
        std::string url = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        auto result = load(*shared, url);
        lock.lock();
        if (result) {
            insert_cached(*shared, url, std::make_shared<const Image>(std::move(*result)));
        } else {
            logger()->debug("picture load failed: {}", result.error().message);
            remember_failure(*shared, url, std::move(result.error()));
        }
        shared->in_flight.erase(url);
        shared->became_idle.notify_all();
        if (shared->on_loaded) {
            // Copied so the call can run unlocked even if set_wake replaces the function in the
            // meantime.
            auto wake = shared->on_loaded;
            lock.unlock();
            wake();
            lock.lock();
        }
    }
}

} // namespace

ImageStore::ImageStore(ImageFetcher fetcher, ImageStoreOptions options)
    : shared_(std::make_shared<ImageStoreShared>())
{
    shared_->fetcher = std::move(fetcher);
    shared_->options = std::move(options);
    // At least one loader starts even when loader_threads is 0, and each thread holds its own
    // reference to the shared state.
    for (std::size_t index = 0; index < std::max<std::size_t>(shared_->options.loader_threads, 1); ++index) {
        auto thread = orvo::spawn_named(
            fmt::format("orvo-images-{}", index), [shared = shared_] { run_loader(shared); });
        if (!thread) {
            logger()->error("could not start a picture loader: {}", thread.error().message);
            continue;
        }
        loaders_.push_back(std::move(*thread));
    }
    if (loaders_.empty()) {
        // Without loaders every load would wait forever; fail them instead.
        shared_->stopping = true;
    }
}

// Removing the wake function means no wake call follows destruction. Waiters in block_until_idle
// then see an empty pending set and return true. Stopping the ending token lets a running fetch
// end early before the threads are joined.
ImageStore::~ImageStore()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
        shared_->in_flight.clear();
        shared_->on_loaded = nullptr;
        shared_->work_ready.notify_all();
        shared_->became_idle.notify_all();
    }
    shared_->options.ending.request_stop();
    for (std::thread& loader : loaders_) {
        loader.join();
    }
}

std::shared_ptr<const Image> ImageStore::get(std::string_view url)
{
    std::lock_guard lock(shared_->mutex);
    if (auto hit = shared_->cached.find(url); hit != shared_->cached.end()) {
        // splice moves the entry to the front without invalidating the iterator the map holds.
        shared_->recent.splice(shared_->recent.begin(), shared_->recent, hit->second);
        return hit->second->image;
    }
    if (shared_->in_flight.contains(url)) {
        return nullptr;
    }
    // An expired failure is erased here so the URL is loaded again.
    if (auto failed = shared_->failures.find(url); failed != shared_->failures.end()) {
        if (std::chrono::steady_clock::now() - failed->second.at < shared_->options.failure_memory) {
            return nullptr;
        }
        shared_->failures.erase(failed);
    }
    if (!is_fetchable(url)) {
        remember_failure(
            *shared_, std::string(url), {ImageErrorKind::Fetch, "only http and https URLs are fetched"});
        return nullptr;
    }
    // Recorded as a failure so that repeated calls return null at once until failure_memory
    // passes.
    if (shared_->stopping) {
        remember_failure(*shared_, std::string(url), {ImageErrorKind::Fetch, "no picture loader is running"});
        return nullptr;
    }
    shared_->in_flight.emplace(url);
    shared_->queue.emplace_back(url);
    shared_->work_ready.notify_one();
    return nullptr;
}

void ImageStore::set_wake(std::function<void()> wake)
{
    std::lock_guard lock(shared_->mutex);
    shared_->on_loaded = std::move(wake);
}

std::size_t ImageStore::pending() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->in_flight.size();
}

std::size_t ImageStore::cached_bytes() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->cached_bytes;
}

// Returns the predicate's value, so false means loads were still pending when the timeout ran out.
bool ImageStore::block_until_idle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(shared_->mutex);
    return shared_->became_idle.wait_for(lock, timeout, [&] { return shared_->in_flight.empty(); });
}

// An expired entry reports nothing but stays in the map until get or a sweep removes it.
std::optional<ImageError> ImageStore::failure(std::string_view url) const
{
    std::lock_guard lock(shared_->mutex);
    const auto failed = shared_->failures.find(url);
    if (failed == shared_->failures.end()
        || std::chrono::steady_clock::now() - failed->second.at >= shared_->options.failure_memory) {
        return std::nullopt;
    }
    return failed->second.error;
}

} // namespace orvo::media
