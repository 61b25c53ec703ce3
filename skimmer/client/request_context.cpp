/*
 * Builds the JSON bodies sent to the API. make_context fills a RequestContext for one client
 * profile. to_json turns that context into the "context" object, leaving out each optional field
 * that is unset. The *_body helpers build the bare request parameters, and with_context joins a
 * context and a body into one request, with the context first. Json is an ordered_json, so keys
 * come out in the order they are inserted.
 */
#include "skimmer/client/request_context.hpp"

namespace skimmer::client {

// The key order follows the insertion order here. Optional keys appear only when make_context set
// them, so an Android context has osName, osVersion and androidSdkVersion but no originalUrl or
// deviceModel.
Json RequestContext::to_json() const
{
    Json info = Json::object();
    info["clientName"] = client.client_name;
    info["clientVersion"] = client.client_version;
    if (client.client_screen) {
        info["clientScreen"] = *client.client_screen;
    }
    if (client.device_model) {
        info["deviceModel"] = *client.device_model;
    }
    if (client.os_name) {
        info["osName"] = *client.os_name;
    }
    if (client.os_version) {
        info["osVersion"] = *client.os_version;
    }
    if (client.android_sdk_version) {
        info["androidSdkVersion"] = *client.android_sdk_version;
    }
    info["platform"] = client.platform;
    if (client.original_url) {
        info["originalUrl"] = *client.original_url;
    }
    info["visitorData"] = client.visitor_data;
    info["hl"] = client.hl;
    info["gl"] = client.gl;
    info["timeZone"] = client.time_zone;
    info["utcOffsetMinutes"] = client.utc_offset_minutes;

    Json context = Json::object();
    context["client"] = std::move(info);
    // make_context sets has_request for the Desktop, DesktopMusic, Mobile and Tv profiles only, so
    // Android and Ios contexts carry no "request" object.
    if (has_request) {
        Json request = Json::object();
        request["internalExperimentFlags"] = Json::array();
        request["useSsl"] = true;
        context["request"] = std::move(request);
    }
    // The "user" object is sent for every profile, always with safety mode unlocked.
    Json user = Json::object();
    user["lockedSafetyMode"] = false;
    context["user"] = std::move(user);
    // Only the Tv profile sets an embed URL, so only its context gets a "thirdParty" object.
    if (third_party_embed_url) {
        Json third_party = Json::object();
        third_party["embedUrl"] = *third_party_embed_url;
        context["thirdParty"] = std::move(third_party);
    }
    return context;
}

// Fills the fields common to every profile first, then adds the profile-specific extras in the
// switch.
RequestContext make_context(ClientType type, std::string version, const Origins& origins,
    const QueryOptions& options, bool localized, std::string visitor_data)
{
    RequestContext context;
    ClientInfo& info = context.client;
    info.client_name = std::string(client_name(type));
    info.client_version = std::move(version);
    info.platform = std::string(platform(type));
    info.visitor_data = std::move(visitor_data);
    // When localized is false, the options' language and country are ignored and the param
    // defaults are encoded instead.
    info.hl = std::string(param::language_code(localized ? options.language : param::kDefaultLanguage));
    info.gl = std::string(param::country_code(localized ? options.country : param::kDefaultCountry));
    // A missing time zone becomes "UTC". The minute offset is copied as given, with no check
    // against the zone.
    info.time_zone = options.time_zone.value_or("UTC");
    info.utc_offset_minutes = options.utc_offset_minutes;
    // The switch has no default branch. A ClientType not listed here keeps every optional field
    // empty and has_request false.
    switch (type) {
    case ClientType::Desktop:
        info.original_url = origins.desktop;
        context.has_request = true;
        break;
    case ClientType::DesktopMusic:
        info.original_url = origins.music;
        context.has_request = true;
        break;
    case ClientType::Mobile:
        info.original_url = origins.mobile;
        context.has_request = true;
        break;
    case ClientType::Tv:
        info.client_screen = "WATCH";
        info.device_model = "SmartTV";
        context.has_request = true;
        // The embed URL is the desktop origin with "/tv" appended. Note that it comes from
        // origins.desktop even though this is the Tv profile.
        context.third_party_embed_url = origins.desktop + "/tv";
        break;
    case ClientType::Android:
        info.os_name = "Android";
        info.os_version = "11";
        info.android_sdk_version = 30;
        break;
    case ClientType::Ios:
        info.device_model = "iPhone16,2";
        info.os_name = "iPhone";
        info.os_version = "18.2.1.22C161";
        break;
    }
    return context;
}

Json search_body(std::string query, std::string params)
{
    Json body = Json::object();
    body["query"] = std::move(query);
    body["params"] = std::move(params);
    return body;
}

Json video_body(std::string video_id)
{
    Json body = Json::object();
    body["video_id"] = std::move(video_id);
    body["content_check_ok"] = true;
    body["racy_check_ok"] = true;
    return body;
}

Json continuation_body(std::string token)
{
    Json body = Json::object();
    body["continuation"] = std::move(token);
    return body;
}

Json browse_body(std::string browse_id)
{
    Json body = Json::object();
    body["browseId"] = std::move(browse_id);
    return body;
}

Json browse_params_body(std::string browse_id, std::string params)
{
    Json body = Json::object();
    body["browseId"] = std::move(browse_id);
    body["params"] = std::move(params);
    return body;
}

// The tab is turned into its params string by param::channel_tab_params. "query" is added only
// when one is given, so a plain tab request has just browseId and params.
Json channel_body(std::string channel_id, param::ChannelTab tab, std::optional<std::string> query)
{
    Json body = Json::object();
    body["browseId"] = std::move(channel_id);
    body["params"] = std::string(param::channel_tab_params(tab));
    if (query) {
        body["query"] = std::move(*query);
    }
    return body;
}

// "context" is inserted first so it leads the serialized request. The body's keys follow in the
// body's own order. A body key named "context" would overwrite the value but keep the first
// position.
Json with_context(const RequestContext& context, const Json& body)
{
    Json full = Json::object();
    full["context"] = context.to_json();
    for (const auto& [key, value] : body.items()) {
        full[key] = value;
    }
    return full;
}

} // namespace skimmer::client
