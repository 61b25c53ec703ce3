#pragma once

#include "model/comment.hpp"
#include "model/segment.hpp"
#include "model/service_endpoints.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The channel name a record carries when its source could not name the channel.
inline constexpr std::string_view unknown_channel_name = "Unknown";

struct Video {
    std::string id;
    std::string title;
    std::optional<std::string> dearrow_title; // community title, absent until a branding reply has one
    std::string channel_id;
    std::string channel_name;
    std::string channel_seed;
    std::string channel_avatar_url; // empty when not known
    std::uint64_t views = 0;
    std::string published; // display text ("3 days ago")
    std::uint32_t duration = 0; // whole seconds
    std::string description;
    std::uint64_t likes = 0;
    std::string seed;
    std::string thumbnail_url; // empty when not known
    std::string category;
    bool dearrow_thumb = false;
    std::vector<Segment> sponsor;
    std::vector<Comment> comments;
    bool live = false;

    // The community title when one is known and `use_community_title` is set, else the title.
    [[nodiscard]] const std::string& display_title(bool use_community_title) const;

    friend bool operator==(const Video&, const Video&) = default;
};

void debug_fmt(std::string& out, const Video& video);

// The service's default thumbnail address for a video id; empty for an empty id.
[[nodiscard]] std::string thumbnail_url(
    std::string_view video_id, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

} // namespace model
