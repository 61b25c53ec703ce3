/*
 * Converts the client cache to and from JSON. to_json writes each client entry under its cache
 * name, the player data entry, and the token and cookie when they are present. Every entry carries
 * its times, its failure version and its data, with the data written as null when there is none.
 * from_json_text parses without exceptions and gives nothing only when the text is not a JSON
 * object. Otherwise it keeps whatever reads: it skips unknown client names and leaves out any
 * record that lacks a required string, without failing the rest.
 */
#include "skimmer/client/cache.hpp"

namespace skimmer::client {
namespace {

// Both writers share this one date form, and time_at reads it back through util::parse_date_time.
Json date_time(util::DateTime time)
{
    return util::format_date_time(time);
}

// The optional fields are left out when absent, but "data" is always written, as null when the
// entry holds no record.
template<class T, class Write> Json entry_json(const CacheEntry<T>& entry, Write write)
{
    Json json = Json::object();
    if (entry.last_update) {
        json["last_update"] = date_time(*entry.last_update);
    }
    if (entry.retry_at) {
        json["retry_at"] = date_time(*entry.retry_at);
    }
    if (entry.failed_version) {
        json["failed_version"] = *entry.failed_version;
    }
    json["data"] = entry.data ? write(*entry.data) : Json(nullptr);
    return json;
}

// Gives nothing when the value is not an object, when the key is missing, or when the value is not
// a string; numbers are not converted, so {"version": 5} gives nothing.
std::optional<std::string> text_at(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<util::DateTime> time_at(const nlohmann::json& object, const char* key)
{
    const auto text = text_at(object, key);
    // A missing key and an unparseable date both give nothing, and the caller cannot tell them
    // apart.
    return text ? util::parse_date_time(*text) : std::nullopt;
}

template<class T, class Read> CacheEntry<T> read_entry(const nlohmann::json& json, Read read)
{
    CacheEntry<T> entry;
    // A non-object entry reads as an empty entry; otherwise each field is read on its own, so a
    // bad retry_at does not lose last_update.
    if (!json.is_object()) {
        return entry;
    }
    entry.last_update = time_at(json, "last_update");
    entry.retry_at = time_at(json, "retry_at");
    entry.failed_version = text_at(json, "failed_version");
    // Without a "data" key the record stays empty; when the key is present, read decides, and a
    // null there fails its text_at object check.
    if (const auto data = json.find("data"); data != json.end()) {
        entry.data = read(*data);
    }
    return entry;
}

} // namespace

Json CacheData::to_json() const
{
    Json document = Json::object();
    Json client_entries = Json::object();
    for (const auto& [type, entry] : clients) {
        // Keys use cache_name, so that client_type_from_cache_name can map them back on reading.
        client_entries[std::string(cache_name(type))] = entry_json(entry, [](const ClientData& data) {
            Json json = Json::object();
            json["version"] = data.version;
            return json;
        });
    }
    document["clients"] = std::move(client_entries);
    document["deobf"] = entry_json(deobf, [](const DeobfData& data) {
        Json json = Json::object();
        json["js_url"] = data.js_url;
        json["sig_fn"] = data.sig_fn;
        json["nsig_fn"] = data.nsig_fn;
        json["sts"] = data.sts;
        return json;
    });
    // The token and cookie are written only when set; expires_at uses the same date form that
    // time_at parses.
    if (oauth_token) {
        Json token = Json::object();
        token["access_token"] = oauth_token->access_token;
        token["refresh_token"] = oauth_token->refresh_token;
        token["expires_at"] = date_time(oauth_token->expires_at);
        document["oauth_token"] = std::move(token);
    }
    if (auth_cookie) {
        Json cookie = Json::object();
        cookie["cookie"] = auth_cookie->cookie;
        // Each cookie id is written only when set, so an absent key reads back as an empty
        // optional.
        if (auth_cookie->channel_syncid) {
            cookie["channel_syncid"] = *auth_cookie->channel_syncid;
        }
        if (auth_cookie->user_syncid) {
            cookie["user_syncid"] = *auth_cookie->user_syncid;
        }
        if (auth_cookie->session_index) {
            cookie["session_index"] = *auth_cookie->session_index;
        }
        document["auth_cookie"] = std::move(cookie);
    }
    return document;
}

std::optional<CacheData> CacheData::from_json_text(std::string_view text)
{
    // With exceptions turned off, malformed text parses to a discarded value instead of throwing;
    // only then, or when the root is not an object, is the whole read refused.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    CacheData data;
    if (const auto clients = document.find("clients"); clients != document.end() && clients->is_object()) {
        for (const auto& [name, entry] : clients->items()) {
            const auto type = client_type_from_cache_name(name);
            // An entry whose name matches no cache_name is dropped, and the other clients still
            // load.
            if (!type) {
                continue;
            }
            // A client with no usable version still gets its entry, with its times and failure
            // version kept and only its data left empty.
            data.clients[*type] = read_entry<ClientData>(entry, [](const nlohmann::json& json) {
                const auto version = text_at(json, "version");
                return version ? std::optional(ClientData {*version}) : std::nullopt;
            });
        }
    }
    if (const auto deobf = document.find("deobf"); deobf != document.end()) {
        data.deobf
            = read_entry<DeobfData>(*deobf, [](const nlohmann::json& json) -> std::optional<DeobfData> {
                  const auto js_url = text_at(json, "js_url");
                  const auto sig_fn = text_at(json, "sig_fn");
                  const auto nsig_fn = text_at(json, "nsig_fn");
                  const auto sts = text_at(json, "sts");
                  // If any of the four strings is missing, the whole record is dropped, while the
                  // entry's times stay.
                  if (!js_url || !sig_fn || !nsig_fn || !sts) {
                      return std::nullopt;
                  }
                  return DeobfData {*js_url, *sig_fn, *nsig_fn, *sts};
              });
    }
    if (const auto token = document.find("oauth_token"); token != document.end()) {
        const auto access = text_at(*token, "access_token");
        const auto refresh = text_at(*token, "refresh_token");
        const auto expires = time_at(*token, "expires_at");
        // All three fields must read, so an unparseable expiry drops the whole token.
        if (access && refresh && expires) {
            data.oauth_token = OauthToken {*access, *refresh, *expires};
        }
    }
    if (const auto cookie = document.find("auth_cookie"); cookie != document.end()) {
        // The cookie needs its "cookie" string; each of the three ids is optional on its own.
        if (const auto text = text_at(*cookie, "cookie")) {
            data.auth_cookie = AuthCookie {*text, text_at(*cookie, "channel_syncid"),
                text_at(*cookie, "user_syncid"), text_at(*cookie, "session_index")};
        }
    }
    // Even an empty object gives a value here: a CacheData with every part empty.
    return data;
}

} // namespace skimmer::client
