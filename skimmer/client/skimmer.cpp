/*
 * Implements the client core. It builds a client from its settings and an optional cache document,
 * finds the service's client version for each profile, sends HTTP requests with retries and a
 * shared service wait, and keeps the OAuth token and login cookie. All state lives in Inner behind
 * a shared pointer, so every copy of a Skimmer sees the same state. Version lookups run once per
 * web profile across the clients of one ClientVersionShare: the first asker spawns
 * run_version_lookup, and the others wait on a channel until it ends or its budget runs out.
 * Changes to versions or credentials made here are followed by store_cache.
 */
#include "skimmer/client/skimmer.hpp"

#include "orvo/base/utf8.hpp"
#include "orvo/net/async/async_mutex.hpp"
#include "skimmer/client/logger.hpp"
#include "skimmer/client/query_span.hpp"
#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/response/oauth_token_response.hpp"
#include "skimmer/client/service_wait.hpp"
#include "skimmer/util/page_pattern.hpp"
#include "skimmer/util/retry.hpp"

#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace skimmer::client {

using orvo::net::async::AsyncMutex;
using orvo::net::async::Method;
using orvo::net::async::Request;

namespace {

// Tells a caller waiting for a version lookup that it has ended.
using LookupSignal = asio::experimental::concurrent_channel<void(asio::error_code, int)>;

// One profile's lookup state in the share. `running` is set by the first asker and cleared only
// through LookupEnd. `waiters` holds one channel per waiting query.
struct VersionLookup {
    bool running = false;
    // The end of the budget that began with the lookup.
    std::chrono::steady_clock::time_point deadline;
    std::vector<std::shared_ptr<LookupSignal>> waiters;
};

} // namespace

// Every map is read and written only under `mutex`; fallback_version relies on its caller already
// holding it.
class ClientVersionShare {
public:
    std::mutex mutex;
    std::map<ClientType, CacheEntry<ClientData>> versions; // guarded by mutex
    // The running version lookup of each web profile, and who waits for it.
    std::map<ClientType, VersionLookup> lookups; // guarded by mutex
    // When each profile's fallback was last logged as a warning.
    std::map<ClientType, util::DateTime> fallback_warned; // guarded by mutex
};

std::shared_ptr<ClientVersionShare> new_client_version_share()
{
    auto share = std::make_shared<ClientVersionShare>();
    for (const ClientType type : kWebClientTypes) {
        share->versions[type] = {};
    }
    return share;
}

// Members are built in declaration order, so `visitor_data` receives an executor, HTTP client and
// settings that are already constructed. Declaring any of them after it would hand it unbuilt
// objects.
struct Skimmer::Inner {
    ClientSettings settings;
    asio::any_io_executor executor;
    orvo::net::async::HttpClient http;
    std::shared_ptr<util::Clock> clock;
    VisitorDataCache visitor_data;

    // The versions, their lookups and warnings: this client's own, or shared with others.
    std::shared_ptr<ClientVersionShare> shared;
    std::shared_ptr<ServiceWait> service_wait;
    mutable std::mutex cache_mutex;
    CacheEntry<DeobfData> deobf; // guarded by cache_mutex

    mutable std::shared_mutex token_mutex;
    std::optional<OauthToken> oauth_token; // guarded by token_mutex
    mutable std::shared_mutex cookie_mutex;
    std::optional<AuthCookie> auth_cookie; // guarded by cookie_mutex
    // One token refresh at a time; held across the exchange with the token endpoint.
    mutable AsyncMutex refresh_lock;

    // When the settings carry no version share or service wait, the client gets its own, shared
    // with no other client.
    Inner(ClientSettings s, asio::any_io_executor e, orvo::net::async::HttpClient h,
        std::shared_ptr<util::Clock> c)
        : settings(std::move(s))
        , executor(std::move(e))
        , http(std::move(h))
        , clock(std::move(c))
        , visitor_data(executor, http, settings)
        , shared(settings.versions ? settings.versions : new_client_version_share())
        , service_wait(settings.service_wait ? settings.service_wait : std::make_shared<ServiceWait>())
    { }
};

namespace {

std::string_view desktop_user_agent()
{
    return "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0";
}

// Returns an empty string when the body does not read as an error document, so a failed status
// still becomes an error, just without a message.
std::string error_message(std::string_view body)
{
    auto read = response::ErrorResponse::deserialize(body);
    return read ? std::move(read->error.message) : std::string();
}

} // namespace

std::string_view user_agent(ClientType type)
{
    switch (type) {
    case ClientType::Desktop:
    case ClientType::DesktopMusic:
        return desktop_user_agent();
    case ClientType::Mobile:
        return kMobileUserAgent;
    case ClientType::Tv:
        return kTvUserAgent;
    case ClientType::Android:
        return "com.google.android.youtube/19.44.38 (Linux; U; Android 11) gzip";
    case ClientType::Ios:
        return "com.google.ios.youtube/20.03.02 (iPhone16,2; U; CPU iOS 18_2_1 like Mac OS X;)";
    }
    return {};
}

// Keeps the refresh token that was sent when the answer carries none. Expiry counts from
// `now_sec`: expires_in 3600 with now_sec T gives T + 3600 s.
OauthToken oauth_token_from_response(std::string access_token, std::optional<std::string> refresh_token,
    std::uint32_t expires_in, std::string sent_refresh_token, util::DateTime now_sec)
{
    return OauthToken {std::move(access_token),
        refresh_token ? std::move(*refresh_token) : std::move(sent_refresh_token),
        now_sec + std::chrono::seconds(expires_in)};
}

Skimmer::Skimmer(std::shared_ptr<Inner> inner)
    : inner_(std::move(inner))
{ }

// Fails only when the HTTP client cannot be built; an unreadable cache document is logged and
// ignored.
std::expected<Skimmer, error::Error> Skimmer::create(asio::any_io_executor executor, ClientSettings settings)
{
    auto http = orvo::net::async::HttpClient::create(executor);
    if (!http) {
        return std::unexpected(error::http(std::move(http.error())));
    }
    std::shared_ptr<util::Clock> clock
        = settings.clock ? settings.clock : std::make_shared<util::SystemClock>();
    auto inner = std::make_shared<Inner>(
        std::move(settings), std::move(executor), std::move(*http), std::move(clock));
    // Inner is not yet shared with any other copy, so its own fields are set without their locks.
    // Only the version share, which other clients may hold, is locked.
    if (inner->settings.cache_document) {
        if (auto loaded = CacheData::from_json_text(*inner->settings.cache_document)) {
            std::lock_guard lock(inner->shared->mutex);
            for (auto& [type, entry] : loaded->clients) {
                // What the clients sharing the versions learned or failed at is newer than a
                // document written earlier.
                CacheEntry<ClientData>& known = inner->shared->versions[type];
                // Non-web entries in the document are skipped. A web entry is taken only where the
                // share has neither data nor a retry time.
                if (is_web(type) && !known.data && !known.retry_at) {
                    known = std::move(entry);
                }
            }
            inner->deobf = std::move(loaded->deobf);
            inner->oauth_token = std::move(loaded->oauth_token);
            inner->auth_cookie = std::move(loaded->auth_cookie);
        } else {
            logger().warn("the cache document does not read; starting with an empty cache");
        }
    }
    return Skimmer(std::move(inner));
}

const VisitorDataCache& Skimmer::visitor_data() const
{
    return inner_->visitor_data;
}
const ClientSettings& Skimmer::settings() const
{
    return inner_->settings;
}
const orvo::net::async::HttpClient& Skimmer::http() const
{
    return inner_->http;
}
util::Clock& Skimmer::clock() const
{
    return *inner_->clock;
}

std::map<ClientType, CacheEntry<ClientData>> Skimmer::client_versions() const
{
    std::lock_guard lock(inner_->shared->mutex);
    return inner_->shared->versions;
}

// Profiles with a fixed version answer without locking. Otherwise a fresh cached version is
// returned; after a failed lookup, and until its retry time, the fallback is returned without
// asking again. The first asker marks the lookup running and spawns it, and every asker then waits
// for the wake or the deadline, whichever comes first. Example: with a 3 s budget and a lookup
// started at t=0, a query joining at t=2 s waits at most 1 s, and one joining at t=4 s falls back
// at once.
asio::awaitable<std::string> Skimmer::get_client_version(ClientType type) const
{
    if (const auto fixed = fixed_version(type)) {
        co_return std::string(*fixed);
    }
    std::shared_ptr<LookupSignal> signal;
    std::chrono::steady_clock::time_point deadline;
    bool start = false;
    ClientVersionShare& shared = *inner_->shared;
    {
        std::lock_guard lock(shared.mutex);
        const CacheEntry<ClientData>& entry = shared.versions[type];
        const util::DateTime now = inner_->clock->now();
        if (const ClientData* fresh = entry.fresh(now)) {
            co_return fresh->version;
        }
        if (!entry.retry_allowed(now)) {
            co_return fallback_version(type, {});
        }
        VersionLookup& lookup = shared.lookups[type];
        const auto steady_now = std::chrono::steady_clock::now();
        if (!lookup.running) {
            lookup.running = true;
            lookup.deadline = steady_now + inner_->settings.version_lookup_budget;
            start = true;
        } else if (steady_now >= lookup.deadline) {
            co_return fallback_version(type, "the client version lookup takes too long");
        }
        // Capacity 1, so the single try_send from LookupEnd is buffered even when this waiter has
        // not reached async_receive yet. The signal is registered under the lock, before the
        // lookup can end.
        signal = std::make_shared<LookupSignal>(inner_->executor, 1);
        lookup.waiters.push_back(signal);
        deadline = lookup.deadline;
    }
    if (start) {
        // A task of its own, so that it outlives the budget of the query that
        // started it, in a span of its own: it serves every query that waits for
        // it, and its lines are no one query's.
        asio::co_spawn(inner_->executor,
            in_span(fmt::format("client_version{{client={}}}", debug_name(type)),
                [](Skimmer self, ClientType profile) -> asio::awaitable<void> {
                    // `self` is a copy held in the coroutine frame, which keeps Inner alive until
                    // the lookup ends.
                    co_await self.run_version_lookup(profile);
                }(*this, type)),
            [](std::exception_ptr) {});
    }
    {
        using namespace asio::experimental::awaitable_operators;
        // The timer runs to the lookup's shared deadline, not to a fresh budget. The `||` operator
        // cancels whichever wait is still pending.
        asio::steady_timer budget(co_await asio::this_coro::executor, deadline);
        co_await (signal->async_receive(asio::experimental::as_tuple(asio::use_awaitable))
            || budget.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    }
    // Whether woken by the signal or the timer, the waiter removes its signal and checks the cache
    // again. If `running` is still set, the budget ran out first.
    std::lock_guard lock(shared.mutex);
    VersionLookup& lookup = shared.lookups[type];
    std::erase(lookup.waiters, signal);
    if (const ClientData* fresh = shared.versions[type].fresh(inner_->clock->now())) {
        co_return fresh->version;
    }
    co_return fallback_version(type, lookup.running ? "the client version lookup takes too long" : "");
}

// The caller must hold the share's mutex. A warning is logged at most once an hour per profile,
// with other fallbacks logged at debug: after a warning at T, a fallback at T+30 min logs at
// debug, and one at T+1 h warns and resets the time. The last known version is preferred over the
// built-in one.
std::string Skimmer::fallback_version(ClientType type, std::string_view reason) const
{
    ClientVersionShare& shared = *inner_->shared;
    const CacheEntry<ClientData>& entry = shared.versions[type];
    const util::DateTime now = inner_->clock->now();
    const auto warned = shared.fallback_warned.find(type);
    const bool warn = warned == shared.fallback_warned.end() || now - warned->second >= std::chrono::hours(1);
    if (warn) {
        shared.fallback_warned[type] = now;
    }
    const std::string prefix = reason.empty() ? std::string() : fmt::format("{}, ", reason);
    const auto level = warn ? spdlog::level::warn : spdlog::level::debug;
    if (entry.data) {
        logger().log(level, "{}using the last known {} client version", prefix, debug_name(type));
        return entry.data->version;
    }
    logger().log(level, "{}falling back to hardcoded {} client version", prefix, debug_name(type));
    return std::string(builtin_version(type));
}

namespace {

// Ends a profile's lookup: it is no longer running and its waiters wake. Also
// when the lookup's task is destroyed unfinished (its client's runtime ended),
// so that the clients sharing the versions neither wait for it nor take it for
// running for good.
class LookupEnd {
public:
    LookupEnd(std::shared_ptr<ClientVersionShare> shared, ClientType type)
        : shared_(std::move(shared))
        , type_(type)
    { }
    // Runs whether the coroutine returns or its frame is destroyed. After the normal path it only
    // wakes an already emptied list, which sends nothing.
    ~LookupEnd() { end(); }
    LookupEnd(const LookupEnd&) = delete;
    LookupEnd& operator=(const LookupEnd&) = delete;

    // Called with the share's lock held; the waiters wake when `wake` is called.
    void finish_locked()
    {
        VersionLookup& lookup = shared_->lookups[type_];
        lookup.running = false;
        // The waiters are moved out so they can be woken after the lock is released; `clear`
        // leaves the share's list empty for the next lookup.
        waiters_ = std::move(lookup.waiters);
        lookup.waiters.clear();
        finished_ = true;
    }

    // Runs outside the share's lock, and try_send never blocks. A waiter that already left on its
    // timer simply never reads its value.
    void wake()
    {
        for (const auto& waiter : waiters_) {
            waiter->try_send(asio::error_code {}, 0);
        }
        waiters_.clear();
    }

private:
    void end()
    {
        if (!finished_) {
            std::lock_guard lock(shared_->mutex);
            finish_locked();
        }
        wake();
    }

    std::shared_ptr<ClientVersionShare> shared_;
    ClientType type_;
    std::vector<std::shared_ptr<LookupSignal>> waiters_;
    bool finished_ = false;
};

} // namespace

// In one locked step, records the result (or marks the entry failed and logs the fallback) and
// ends the lookup, so no waiter sees `running` cleared before the entry changed. store_cache takes
// the share's mutex itself, so it must run after this block releases it; locking a std::mutex
// twice from one thread would deadlock.
asio::awaitable<void> Skimmer::run_version_lookup(ClientType type) const
{
    LookupEnd end(inner_->shared, type);
    logger().debug("getting {} client version", debug_name(type));
    auto found = co_await look_up_version(type);
    {
        std::lock_guard lock(inner_->shared->mutex);
        CacheEntry<ClientData>& entry = inner_->shared->versions[type];
        if (found) {
            entry = CacheEntry<ClientData>::made(ClientData {*found}, inner_->clock->now_sec());
        } else {
            entry.mark_failed(inner_->clock->now_sec(), 1);
            // Logged before the waiters wake, so that the warning carries the error.
            static_cast<void>(fallback_version(type, found.error().to_string()));
        }
        end.finish_locked();
    }
    // Stored before the waiters wake, so that what they answer is already in the cache.
    store_cache();
    end.wake();
}

// Desktop, music and mobile try sw.js first and fall back to a page when it fails or holds no
// version. TV reads only its page. Any other profile gets its built-in version without a request,
// and only the page's outcome becomes an error.
asio::awaitable<std::expected<std::string, error::Error>> Skimmer::look_up_version(ClientType type) const
{
    const Origins& origins = inner_->settings.origins;
    std::string script;
    std::string script_origin;
    std::string page;
    std::optional<std::string_view> page_agent;
    switch (type) {
    case ClientType::Desktop:
        script = origins.desktop + "/sw.js";
        script_origin = origins.desktop;
        page = origins.desktop + "/results?search_query=";
        break;
    case ClientType::DesktopMusic:
        script = origins.music + "/sw.js";
        script_origin = origins.music;
        page = origins.music;
        break;
    case ClientType::Mobile:
        script = origins.mobile + "/sw.js";
        script_origin = origins.music;
        page = origins.mobile + "/results?search_query=";
        page_agent = kMobileUserAgent;
        break;
    case ClientType::Tv:
        page = origins.desktop + "/tv";
        page_agent = kTvUserAgent;
        break;
    default:
        co_return std::string(builtin_version(type));
    }
    if (!script.empty()) {
        Request request {Method::Get, script};
        request.timeout = inner_->settings.request_timeout;
        request.header("origin", script_origin)
            .header("referer", script_origin)
            .header("cookie", "SOCS=CAISAiAD");
        auto text = co_await http_request(std::move(request));
        if (text) {
            if (auto version = util::find_client_version(*text)) {
                co_return std::move(*version);
            }
            logger().debug("Could not find client version in sw.js");
        } else {
            logger().debug("{}", text.error().to_string());
        }
    }
    Request request {Method::Get, page};
    request.timeout = inner_->settings.request_timeout;
    if (page_agent) {
        request.header("user-agent", std::string(*page_agent));
    }
    auto text = co_await http_request(std::move(request));
    if (!text) {
        co_return std::unexpected(std::move(text.error()));
    }
    if (auto version = util::find_client_version(*text)) {
        co_return std::move(*version);
    }
    co_return std::unexpected(error::invalid_data("Could not find client version on html page"));
}

// Takes each lock on its own, never two at once, so any code holding none of them may call it.
// Without a storage, nothing is written after the first two copies are made. A serialization error
// is logged and drops this write.
void Skimmer::store_cache() const
{
    CacheData data;
    {
        std::lock_guard lock(inner_->shared->mutex);
        data.clients = inner_->shared->versions;
    }
    {
        std::lock_guard lock(inner_->cache_mutex);
        data.deobf = inner_->deobf;
    }
    const auto& storage = inner_->settings.cache_storage;
    if (!storage) {
        return;
    }
    {
        std::shared_lock lock(inner_->token_mutex);
        data.oauth_token = inner_->oauth_token;
    }
    {
        std::shared_lock lock(inner_->cookie_mutex);
        data.auth_cookie = inner_->auth_cookie;
    }
    std::string text;
    try {
        text = data.to_json().dump();
    } catch (const nlohmann::json::exception& e) {
        logger().error("Could not serialize cache. Error: {}", e.what());
        return;
    }
    storage->write(std::move(text));
}

ServiceWait& Skimmer::service_wait() const
{
    return *inner_->service_wait;
}

// While any client sharing the wait is held, fails without a request, with a status-429 error that
// names the remaining milliseconds.
std::expected<void, error::Error> Skimmer::check_service_wait() const
{
    if (const auto held = inner_->service_wait->remaining(inner_->clock->now())) {
        logger().warn("Not asking: the service asked to wait {} ms more", held->count());
        return std::unexpected(
            error::http_status(429, fmt::format("the service asked to wait {} ms more", held->count())));
    }
    return {};
}

void Skimmer::hold_service(std::chrono::milliseconds wait) const
{
    inner_->service_wait->hold_until(inner_->clock->now() + wait);
}

// Sends up to retry_count + 1 times and checks the shared service wait before every send, the
// first included. Only status 429, any 5xx and timeouts are repeated. The client-wide retry_count
// is used here, not a query's.
asio::awaitable<std::expected<std::string, error::Error>> Skimmer::http_request(Request request) const
{
    const std::uint32_t retries = inner_->settings.retry_count;
    orvo::net::async::HttpResult outcome;
    for (std::uint32_t attempt = 0;; ++attempt) {
        if (auto held = check_service_wait(); !held) {
            co_return std::unexpected(std::move(held.error()));
        }
        outcome = co_await inner_->http.send(request);
        std::string retry_text;
        std::optional<std::chrono::milliseconds> wait_asked;
        if (outcome) {
            const long status = outcome->status;
            // A Retry-After is recorded for every sharing client even on the last attempt, so
            // later requests wait too.
            if (status == 429 || (status >= 500 && status <= 599)) {
                retry_text = util::status_text(status);
                wait_asked = util::retry_after(outcome->headers);
                if (wait_asked) {
                    hold_service(*wait_asked);
                }
            }
        } else if (outcome.error().kind == orvo::net::http::ErrorKind::Timeout) {
            retry_text = "timeout";
        }
        // Example with retry_count 2: attempts 0, 1 and 2 send, and a retryable failure on attempt
        // 2 ends the loop with that outcome.
        if (retry_text.empty() || attempt == retries) {
            break;
        }
        auto delay = std::chrono::milliseconds(util::retry_delay(attempt, 1000, 60000, 3));
        if (wait_asked) {
            // Never sooner than the service asked, and not at all past the bound.
            if (*wait_asked > inner_->settings.retry_after_limit) {
                logger().warn("Not retrying: the service asked to wait {} ms. Error: {}", wait_asked->count(),
                    retry_text);
                break;
            }
            // Example: a computed delay of 1000 ms and a Retry-After of 5000 ms wait 5000 ms. With
            // the default 10 s limit, a Retry-After of 15000 ms stops above and returns the 429.
            delay = std::max(delay, *wait_asked);
        }
        logger().warn("Retry attempt #{}. Error: {}. Waiting {} ms", attempt + 1, retry_text, delay.count());
        co_await inner_->clock->sleep(delay);
    }
    if (!outcome) {
        co_return std::unexpected(error::http(std::move(outcome.error())));
    }
    const long status = outcome->status;
    std::string text = orvo::utf8::to_lossy(outcome->body);
    // A status from 400 to 599 becomes an error that carries the service's message when the body
    // has one.
    if (status >= 400 && status <= 599) {
        co_return std::unexpected(
            error::http_status(static_cast<std::uint16_t>(status), error_message(text)));
    }
    // Any other answer is the page's text, a redirect that was not followed (too
    // many, or no address) included: the callers look for what they need in it.
    co_return text;
}

std::expected<AuthCookie, error::Error> Skimmer::user_auth_cookie() const
{
    std::shared_lock lock(inner_->cookie_mutex);
    if (!inner_->auth_cookie) {
        return std::unexpected(error::auth({error::AuthError::NoLogin {}}));
    }
    return *inner_->auth_cookie;
}

// The lock is released before store_cache, which takes the same shared_mutex to read; holding it
// there would block.
void Skimmer::set_oauth_token(std::optional<OauthToken> token) const
{
    {
        std::unique_lock lock(inner_->token_mutex);
        inner_->oauth_token = std::move(token);
    }
    store_cache();
}

// Same order as set_oauth_token: the cookie lock is released before store_cache reads the cookie.
void Skimmer::set_auth_cookie(std::optional<AuthCookie> cookie) const
{
    {
        std::unique_lock lock(inner_->cookie_mutex);
        inner_->auth_cookie = std::move(cookie);
    }
    store_cache();
}

std::optional<OauthToken> Skimmer::oauth_token() const
{
    std::shared_lock lock(inner_->token_mutex);
    return inner_->oauth_token;
}

// A token counts as valid while it expires at least 60 s from now, so one expiring in 30 s is
// refreshed first. refresh_lock stays held until this coroutine returns, across the token
// exchange.
asio::awaitable<std::expected<std::string, error::Error>> Skimmer::oauth_access_token() const
{
    const auto valid = [this](const OauthToken& token) {
        return token.expires_at >= inner_->clock->now() + std::chrono::seconds(60);
    };
    std::optional<OauthToken> stored = oauth_token();
    if (!stored) {
        co_return std::unexpected(error::auth({error::AuthError::NoLogin {}}));
    }
    if (valid(*stored)) {
        co_return stored->access_token;
    }
    AsyncMutex::Guard refreshing = co_await inner_->refresh_lock.lock();
    // Another request may have refreshed it while this one waited.
    stored = oauth_token();
    if (!stored) {
        co_return std::unexpected(error::auth({error::AuthError::NoLogin {}}));
    }
    if (valid(*stored)) {
        co_return stored->access_token;
    }
    auto refreshed = co_await refresh(std::move(*stored));
    if (!refreshed) {
        co_return std::unexpected(std::move(refreshed.error()));
    }
    co_return refreshed->access_token;
}

// Refreshes whatever token is stored, even one still valid, under the same lock as
// oauth_access_token.
asio::awaitable<std::expected<OauthToken, error::Error>> Skimmer::user_auth_refresh_token() const
{
    AsyncMutex::Guard refreshing = co_await inner_->refresh_lock.lock();
    std::optional<OauthToken> stored = oauth_token();
    if (!stored) {
        co_return std::unexpected(error::auth({error::AuthError::NoLogin {}}));
    }
    co_return co_await refresh(std::move(*stored));
}

// Both callers hold refresh_lock. Success depends on what the body reads as, not on the HTTP
// status: an error object becomes an auth Refresh error, and a grant replaces the stored token.
// Transport failures and unreadable bodies come back as HTTP errors.
asio::awaitable<std::expected<OauthToken, error::Error>> Skimmer::refresh(OauthToken sent) const
{
    logger().debug("refreshing OAuth token");
    const ClientSettings& settings = inner_->settings;
    // Without both credentials, no request is made at all.
    if (settings.oauth_client_id.empty() || settings.oauth_client_secret.empty()) {
        co_return std::unexpected(error::auth({error::AuthError::Other {"no OAuth client is configured"}}));
    }
    Request request {Method::Post, settings.origins.desktop + "/o/oauth2/token"};
    request.timeout = settings.request_timeout;
    request.header("user-agent", std::string(kTvUserAgent))
        .header("origin", settings.origins.desktop)
        .header("referer", settings.origins.desktop + "/tv")
        .header("content-type", "application/x-www-form-urlencoded");
    request.body = orvo::net::async::form_encode({
        {"client_id", settings.oauth_client_id},
        {"client_secret", settings.oauth_client_secret},
        {"refresh_token", sent.refresh_token},
        {"grant_type", "refresh_token"},
    });
    auto answer = co_await inner_->http.send(std::move(request));
    if (!answer) {
        co_return std::unexpected(error::http(std::move(answer.error())));
    }
    auto read = response::OauthTokenResponse::deserialize(orvo::utf8::to_lossy(answer->body));
    if (!read) {
        co_return std::unexpected(error::http(orvo::net::http::HttpError {orvo::net::http::ErrorKind::Other,
            fmt::format("the token answer does not read: {}", read.error().to_string())}));
    }
    if (const auto* failure = std::get_if<response::OauthTokenResponse::Error>(&read->value)) {
        // Only invalid_grant clears the stored token; other errors leave it for a later try.
        if (failure->error == "invalid_grant") {
            {
                // Only the token that was sent is dropped: a newer one stays.
                std::unique_lock lock(inner_->token_mutex);
                if (inner_->oauth_token == sent) {
                    inner_->oauth_token.reset();
                }
            }
            store_cache();
        }
        co_return std::unexpected(error::auth(
            {error::AuthError::Refresh {fmt::format("{}: {}", failure->error, failure->error_description)}}));
    }
    auto& granted = std::get<response::OauthTokenResponseInner>(read->value);
    OauthToken token = oauth_token_from_response(std::move(granted.access_token),
        std::move(granted.refresh_token), granted.expires_in, sent.refresh_token, inner_->clock->now_sec());
    {
        std::unique_lock lock(inner_->token_mutex);
        inner_->oauth_token = token;
    }
    store_cache();
    co_return token;
}

} // namespace skimmer::client
