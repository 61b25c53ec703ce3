#pragma once

#include "skimmer/param/locale.hpp"
#include "skimmer/util/clock.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skimmer::client {

// Where the client keeps its cache document. Called on the runtime's workers.
class CacheStorage {
public:
    virtual ~CacheStorage() = default;
    virtual void write(std::string text) = 0;
};

// Keeps the newest cache document in memory: the document can hold an OAuth
// token and a login cookie, which are never written to disk in the clear.
class MemoryCacheStorage final : public CacheStorage {
public:
    void write(std::string text) override;
    [[nodiscard]] std::optional<std::string> text() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_; // guarded by mutex_
};

// The client versions learned, the lookup running for each web profile and who
// waits for it. Clients built with one share (the clients of one program) look a
// version up once between them; see `Skimmer::get_client_version`.
class ClientVersionShare;
[[nodiscard]] std::shared_ptr<ClientVersionShare> new_client_version_share();

class ServiceWait;

// The service's addresses: "https://" and a host name, without a trailing slash.
struct Origins {
    std::string desktop = "https://www.youtube.com";
    std::string music = "https://music.youtube.com";
    std::string mobile = "https://m.youtube.com";
    // The API host of the Android and iOS profiles.
    std::string app_api = "https://youtubei.googleapis.com";
};

// The settings a client is built with; fixed for the client's life.
struct ClientSettings {
    Origins origins;
    // How often a failed attempt is repeated (so at most retry_count + 1 attempts).
    std::uint32_t retry_count = 2;
    // The longest wait a service's Retry-After may ask for before an attempt is repeated;
    // a longer one ends the query with the service's refusal.
    std::chrono::milliseconds retry_after_limit {std::chrono::seconds(10)};
    std::chrono::milliseconds request_timeout {std::chrono::seconds(20)};
    // How long a query waits for a client-version lookup, all its attempts
    // included. Past it the query goes out with the built-in version while the
    // lookup goes on in the background for the queries after it.
    std::chrono::milliseconds version_lookup_budget {std::chrono::seconds(3)};
    // How long a caller that blocks on one query waits for it, everything
    // included (the live backend); past it the query is abandoned.
    std::chrono::milliseconds query_deadline {std::chrono::seconds(30)};
    // Visitor data kept before the oldest is dropped, and uses between refreshes.
    std::size_t visitor_data_pool_size = 10;
    std::uint32_t visitor_data_use_limit = 20;
    // The TV application's OAuth credentials, used to refresh a stored token.
    // Empty by default: without them a refresh fails. Never logged.
    std::string oauth_client_id;
    std::string oauth_client_secret;
    // Where the cache document goes after every change; none keeps nothing.
    std::shared_ptr<CacheStorage> cache_storage;
    // A cache document written earlier, read when the client is built. Its
    // versions fill the entries the version share has learned nothing for.
    std::optional<std::string> cache_document;
    // Shared with the other clients built with it; none gives the client its own.
    std::shared_ptr<ClientVersionShare> versions;
    // When the service may be asked again after it said to wait (`ServiceWait`); shared with
    // the other clients built with it, none gives the client its own.
    std::shared_ptr<ServiceWait> service_wait;
    // Time and waits; the system clock when none.
    std::shared_ptr<util::Clock> clock;
};

// What a query asks for, beyond its arguments.
struct QueryOptions {
    param::Language language = param::kDefaultLanguage;
    param::Country country = param::kDefaultCountry;
    std::optional<std::string> time_zone;
    std::int16_t utc_offset_minutes = 0;
    // Sent instead of pooled visitor data when set.
    std::optional<std::string> visitor_data;
    bool authenticated = false;
    // An answer read with warnings fails instead of being returned.
    bool strict = false;
    // How often this query's failed attempts are repeated, in place of the client's
    // `retry_count`: 0 makes one attempt. None keeps the client's.
    std::optional<std::uint32_t> retry_count;
};

// Per call of the request executor.
struct CallOptions {
    std::optional<std::string> visitor_data;
    bool unlocalized = false;
};

} // namespace skimmer::client
