#pragma once

#include "skimmer/client/client_type.hpp"
#include "skimmer/client/settings.hpp"
#include "skimmer/param/channel_tab.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace skimmer::client {

using Json = nlohmann::ordered_json;

struct ClientInfo {
    std::string client_name;
    std::string client_version;
    std::optional<std::string> client_screen;
    std::optional<std::string> device_model;
    std::optional<std::string> os_name;
    std::optional<std::string> os_version;
    std::optional<std::uint8_t> android_sdk_version;
    std::string platform;
    std::optional<std::string> original_url;
    std::string visitor_data;
    std::string hl;
    std::string gl;
    std::string time_zone;
    std::int16_t utc_offset_minutes = 0;
};

// The "context" object of every API request.
struct RequestContext {
    ClientInfo client;
    // Whether the profile sends the "request" object (no experiment flags, SSL on).
    bool has_request = false;
    // The "thirdParty" object's "embedUrl", for the profiles that send one.
    std::optional<std::string> third_party_embed_url;

    [[nodiscard]] Json to_json() const;
};

// The context of a profile. `localized` picks the options' language and
// country; otherwise "en" and "US".
[[nodiscard]] RequestContext make_context(ClientType type, std::string version, const Origins& origins,
    const QueryOptions& options, bool localized, std::string visitor_data);

// Request bodies without their context; `with_context` puts it first.
[[nodiscard]] Json search_body(std::string query, std::string params);
[[nodiscard]] Json video_body(std::string video_id);
[[nodiscard]] Json continuation_body(std::string token);
[[nodiscard]] Json browse_body(std::string browse_id);
[[nodiscard]] Json browse_params_body(std::string browse_id, std::string params);
[[nodiscard]] Json channel_body(
    std::string channel_id, param::ChannelTab tab, std::optional<std::string> query);
[[nodiscard]] Json with_context(const RequestContext& context, const Json& body);

} // namespace skimmer::client
