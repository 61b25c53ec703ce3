/*
 * Keeps a shared pool of visitor-data texts fetched from the music site's start page and hands
 * them out for requests. Every handle shares one State through a shared_ptr, so a background fetch
 * started by get keeps the state alive after the handle is gone. get counts uses, picks a random
 * pooled text under a shared lock, and falls back to fetch when the pool is empty. fetch takes the
 * text from a Set-Cookie header or from the page body, then appends it under the exclusive lock
 * and evicts the oldest.
 */
#include "skimmer/client/visitor_data.hpp"

#include "orvo/base/utf8.hpp"
#include "skimmer/client/logger.hpp"
#include "skimmer/client/query_span.hpp"
#include "skimmer/util/page_pattern.hpp"
#include "skimmer/util/retry.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <fmt/format.h>

#include <mutex>
#include <random>

namespace skimmer::client {

using orvo::net::async::Method;
using orvo::net::async::Request;

// State shared by every copy of one VisitorDataCache; the constructor fills the fields taken from
// the settings after it is built.
struct VisitorDataCache::State {
    State(asio::any_io_executor e, orvo::net::async::HttpClient h)
        : executor(std::move(e))
        , http(std::move(h))
    { }

    asio::any_io_executor executor;
    orvo::net::async::HttpClient http;
    std::string music_origin;
    std::chrono::milliseconds timeout;
    std::size_t size_limit = 0;
    std::uint32_t use_limit = 0;
    // Uses since the last fetch or reset. It is atomic because get updates it from many threads
    // without taking a lock.
    std::atomic<std::uint32_t> uses {0};
    mutable std::shared_mutex pool_mutex;
    std::deque<std::string> pool; // guarded by pool_mutex; oldest first
    // Taken after pool_mutex when both are held.
    mutable std::shared_mutex companion_mutex;
    // Entries of other parts of the client keyed by visitor data; only removed from here.
    std::unordered_map<std::string, std::string> companion; // guarded by companion_mutex
};

namespace {

constexpr std::string_view kCookiePrefix = "__Secure-YEC=";

// Rejects control bytes and every byte of a multi-byte UTF-8 sequence, whether char is signed or
// not.
bool printable_ascii(std::string_view text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> visitor_data_from_cookies(const orvo::net::http::Headers& headers)
{
    // Takes the first Set-Cookie value that starts with the prefix and whose value passes
    // is_visitor_data. For example, "__Secure-YEC=abc; Path=/" gives "abc" if is_visitor_data
    // accepts it. Values that are not printable are skipped rather than failing the search.
    for (const std::string_view value : headers.get_all("set-cookie")) {
        if (!printable_ascii(value) || !value.starts_with(kCookiePrefix)) {
            continue;
        }
        std::string_view rest = value.substr(kCookiePrefix.size());
        rest = rest.substr(0, rest.find(';'));
        if (util::is_visitor_data(rest)) {
            return std::string(rest);
        }
    }
    return std::nullopt;
}

} // namespace

VisitorDataCache::VisitorDataCache(
    asio::any_io_executor executor, orvo::net::async::HttpClient http, const ClientSettings& settings)
    : state_(std::make_shared<State>(std::move(executor), std::move(http)))
{
    state_->music_origin = settings.origins.music;
    state_->timeout = settings.request_timeout;
    state_->size_limit = settings.visitor_data_pool_size;
    state_->use_limit = settings.visitor_data_use_limit;
}

asio::awaitable<std::expected<std::string, error::Error>> VisitorDataCache::get() const
{
    // fetch_add returns the count before this call. With use_limit 3, the calls that see 0, 1 and
    // 2 only pick. The fourth sees 3, resets the counter and starts one background fetch. With
    // use_limit 0, every call starts one.
    const std::uint32_t previous = state_->uses.fetch_add(1);
    if (previous >= state_->use_limit) {
        state_->uses.store(0);
        // The refresh runs outside the span of the query that starts it, also in
        // the first steps it may take on this thread.
        const QuerySpan::Scope outside(nullptr);
        // Detached, so get neither waits for the fetch nor sees its error.
        asio::co_spawn(state_->executor, refresh(state_), asio::detached);
    }
    std::optional<std::string> picked;
    {
        std::shared_lock lock(state_->pool_mutex);
        // The empty check keeps size() - 1 from wrapping around. The text is copied out before the
        // shared lock is released.
        if (!state_->pool.empty()) {
            // Each thread has its own engine, so picking needs no lock beyond the shared pool
            // lock.
            thread_local std::mt19937_64 random {std::random_device {}()};
            std::uniform_int_distribution<std::size_t> index(0, state_->pool.size() - 1);
            picked = state_->pool[index(random)];
        }
    }
    if (picked) {
        logger().debug("visitor data {} picked from cache", *picked);
        co_return *picked;
    }
    // A caller waits on the network only when the pool is empty, and the text it gets is also
    // added to the pool.
    co_return co_await fetch(state_);
}

asio::awaitable<std::expected<std::string, error::Error>> VisitorDataCache::new_visitor_data() const
{
    // Not a coroutine itself: it returns fetch's awaitable, which holds its own copy of the state
    // pointer.
    return fetch(state_);
}

asio::awaitable<void> VisitorDataCache::refresh(std::shared_ptr<State> state)
{
    // The result, including any error, is dropped. A failed fetch leaves the pool and the counter
    // unchanged.
    static_cast<void>(co_await fetch(std::move(state)));
}

asio::awaitable<std::expected<std::string, error::Error>> VisitorDataCache::fetch(
    std::shared_ptr<State> state)
{
    logger().debug("getting YT visitor data");
    Request request {Method::Get, state->music_origin};
    request.timeout = state->timeout;
    request.header("origin", state->music_origin)
        .header("referer", state->music_origin)
        .header("cookie", "SOCS=CAISAiAD");
    auto answer = co_await state->http.send(std::move(request));
    if (!answer) {
        co_return std::unexpected(error::http(std::move(answer.error())));
    }
    // A cookie is accepted even on a non-2xx answer; the status matters only when no cookie
    // carried the text. The body is then searched only for a 2xx answer, decoded lossily so that
    // bad UTF-8 does not fail the search.
    std::optional<std::string> found = visitor_data_from_cookies(answer->headers);
    if (!found) {
        if (!answer->is_success()) {
            co_return std::unexpected(error::invalid_data(
                fmt::format("Could not get visitor data, status: {}", util::status_text(answer->status))));
        }
        found = util::find_visitor_data(orvo::utf8::to_lossy(answer->body));
        if (!found) {
            co_return std::unexpected(error::invalid_data("Could not find visitor data on html page"));
        }
    }
    // A successful fetch restarts the use count, whether get started it or it was called directly.
    state->uses.store(0);
    {
        std::unique_lock lock(state->pool_mutex);
        // Evicts from the front, where the oldest texts are, until the pool holds at most
        // size_limit, then appends the new text.
        while (state->pool.size() > state->size_limit) {
            std::string oldest = std::move(state->pool.front());
            state->pool.pop_front();
            {
                // The companion lock is taken inside the pool lock, the order the State fields
                // require. An evicted text also loses its companion entry.
                std::unique_lock companion_lock(state->companion_mutex);
                state->companion.erase(oldest);
            }
            logger().debug("visitor data {} removed from cache", oldest);
        }
        state->pool.push_back(*found);
        logger().debug("visitor data {} added to cache ({} ids)", *found, state->pool.size());
    }
    co_return *found;
}

void VisitorDataCache::remove(std::string_view visitor_data) const
{
    std::unique_lock lock(state_->pool_mutex);
    // Removes every equal copy of the text from the pool.
    std::erase(state_->pool, visitor_data);
}

std::vector<std::string> VisitorDataCache::pool() const
{
    std::shared_lock lock(state_->pool_mutex);
    // Copies the pool under the shared lock, so the caller gets a snapshot that later changes do
    // not touch.
    return {state_->pool.begin(), state_->pool.end()};
}

std::uint32_t VisitorDataCache::use_count() const
{
    return state_->uses.load();
}

} // namespace skimmer::client
