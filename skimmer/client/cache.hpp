#pragma once

#include "skimmer/client/client_type.hpp"
#include "skimmer/client/request_context.hpp"
#include "skimmer/util/clock.hpp"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skimmer::client {

// The version of this client library, recorded with a failed lookup.
inline constexpr std::string_view kLibraryVersion = "0.11.4";

struct ClientData {
    std::string version;
};

// Player data; only stored and reloaded here.
struct DeobfData {
    std::string js_url;
    std::string sig_fn;
    std::string nsig_fn;
    std::string sts;
};

struct AuthCookie {
    std::string cookie;
    std::optional<std::string> channel_syncid;
    std::optional<std::string> user_syncid;
    std::optional<std::string> session_index;
};

struct OauthToken {
    std::string access_token;
    std::string refresh_token;
    util::DateTime expires_at;

    bool operator==(const OauthToken&) const = default;
};

// One cached record with the times of its last update and of its next allowed lookup.
template<class T> struct CacheEntry {
    std::optional<util::DateTime> last_update;
    std::optional<util::DateTime> retry_at;
    std::optional<std::string> failed_version;
    std::optional<T> data;

    static CacheEntry made(T record, util::DateTime now_sec)
    {
        return CacheEntry {now_sec, std::nullopt, std::nullopt, std::move(record)};
    }

    // The record while it is less than a day old.
    [[nodiscard]] const T* fresh(util::DateTime now) const
    {
        if (!data || !last_update) {
            return nullptr;
        }
        return *last_update > now - std::chrono::hours(24) ? &*data : nullptr;
    }

    // False only while a lookup of this library version failed and its block holds.
    [[nodiscard]] bool retry_allowed(util::DateTime now) const
    {
        const bool blocked
            = retry_at && *retry_at >= now && failed_version && *failed_version == kLibraryVersion;
        return !blocked;
    }

    void mark_failed(util::DateTime now_sec, int hours)
    {
        retry_at = now_sec + std::chrono::hours(hours);
        failed_version = std::string(kLibraryVersion);
    }
};

// The client's whole cache document.
struct CacheData {
    std::map<ClientType, CacheEntry<ClientData>> clients;
    CacheEntry<DeobfData> deobf;
    std::optional<OauthToken> oauth_token;
    std::optional<AuthCookie> auth_cookie;

    [[nodiscard]] Json to_json() const;
    // Reads a document written by `to_json`; parts that do not read are left empty.
    [[nodiscard]] static std::optional<CacheData> from_json_text(std::string_view text);
};

} // namespace skimmer::client
