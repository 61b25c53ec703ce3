#pragma once

#include "orvo/net/async/http_client.hpp"
#include "skimmer/client/cache.hpp"
#include "skimmer/client/client_type.hpp"
#include "skimmer/client/settings.hpp"
#include "skimmer/client/visitor_data.hpp"
#include "skimmer/error.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace skimmer::client {

class SkimmerQuery;

// The service client. It keeps, behind locks of its own, the client-version
// entries, the visitor-data pool, the OAuth token and the cookie login, and
// runs its tasks on the runtime whose executor it is built with.
//
// A shared handle: copies share one client. Thread-safe.
class Skimmer {
public:
    [[nodiscard]] static std::expected<Skimmer, error::Error> create(
        asio::any_io_executor executor, ClientSettings settings);

    [[nodiscard]] SkimmerQuery query(QueryOptions options = {}) const;

    // The version a web profile announces: the cached one while it is less than
    // a day old, else one looked up on the service's pages. A failed lookup
    // blocks lookups for an hour; meanwhile the last version learned is used, or
    // the built-in one when none was. Never fails, and never waits longer than
    // the lookup budget: one lookup per profile runs at a time, as a task of its
    // own, and every caller waits for it until the budget that began with it is
    // spent; past that, callers take the fallback at once while the lookup may
    // still finish for later queries. Falling back is logged as a warning once
    // an hour per profile. Clients built with one version share keep one entry,
    // one running lookup and one warning per profile between them.
    [[nodiscard]] asio::awaitable<std::string> get_client_version(ClientType type) const;

    // Hands the cache document to the cache storage, when there is one.
    void store_cache() const;

    // Sends a GET or a prepared request, repeating it on 429, 5xx and time-outs;
    // a 2xx answer gives its text, anything else an error.
    [[nodiscard]] asio::awaitable<std::expected<std::string, error::Error>> http_request(
        orvo::net::async::Request request) const;

    // A valid access token for the TV profile: the stored one while it has a
    // minute left, else one refreshed with the stored refresh token. Only one
    // refresh runs at a time; a waiting request uses the token it brought.
    [[nodiscard]] asio::awaitable<std::expected<std::string, error::Error>> oauth_access_token() const;
    // Refreshes the stored token now.
    [[nodiscard]] asio::awaitable<std::expected<OauthToken, error::Error>> user_auth_refresh_token() const;

    // The signed-in user's login cookie, or `Auth(NoLogin)`.
    [[nodiscard]] std::expected<AuthCookie, error::Error> user_auth_cookie() const;

    // Signing in is done elsewhere; these store its outcome and write the cache.
    void set_oauth_token(std::optional<OauthToken> token) const;
    void set_auth_cookie(std::optional<AuthCookie> cookie) const;
    [[nodiscard]] std::optional<OauthToken> oauth_token() const;

    [[nodiscard]] const VisitorDataCache& visitor_data() const;
    [[nodiscard]] const ClientSettings& settings() const;
    [[nodiscard]] const orvo::net::async::HttpClient& http() const;
    [[nodiscard]] util::Clock& clock() const;
    // When the service may be asked again; shared as the settings say.
    [[nodiscard]] ServiceWait& service_wait() const;
    // Fails with the service's refusal while it is held (`ServiceWait`): nothing is sent then.
    [[nodiscard]] std::expected<void, error::Error> check_service_wait() const;
    // Holds the service for the wait its refusal asked for.
    void hold_service(std::chrono::milliseconds wait) const;
    // A copy of the version entries, for diagnostics.
    [[nodiscard]] std::map<ClientType, CacheEntry<ClientData>> client_versions() const;

    struct Inner;

private:
    explicit Skimmer(std::shared_ptr<Inner> inner);

    [[nodiscard]] asio::awaitable<std::expected<std::string, error::Error>> look_up_version(
        ClientType type) const;
    [[nodiscard]] asio::awaitable<void> run_version_lookup(ClientType type) const;
    // The version to use without a fresh one; logs why, once an hour as a
    // warning. Called with the cache lock held.
    [[nodiscard]] std::string fallback_version(ClientType type, std::string_view reason) const;
    [[nodiscard]] asio::awaitable<std::expected<OauthToken, error::Error>> refresh(OauthToken sent) const;

    std::shared_ptr<Inner> inner_;
};

// "OauthToken::from_response": the token to store from a token answer. The
// answer's refresh token replaces the one sent when it brings one.
[[nodiscard]] OauthToken oauth_token_from_response(std::string access_token,
    std::optional<std::string> refresh_token, std::uint32_t expires_in, std::string sent_refresh_token,
    util::DateTime now_sec);

// The user agent of a profile.
[[nodiscard]] std::string_view user_agent(ClientType type);

inline constexpr std::string_view kMobileUserAgent
    = "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, "
      "like Gecko) Chrome/131.0.6778.135 Mobile Safari/537.36";
inline constexpr std::string_view kTvUserAgent
    = "Mozilla/5.0 (SMART-TV; Linux; Tizen 5.0) AppleWebKit/538.1 (KHTML, "
      "like Gecko) Version/5.0 NativeTVAds Safari/538.1";

} // namespace skimmer::client
