#pragma once

#include "skimmer/client/response/text/verification.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The client's own records of what the service answered, made from the response
// readers' records by the response mappers. Every id in them has been checked
// against the id alphabet and every image URL is http or https.
namespace skimmer::model {

using client::response::text::Verification;

struct Thumbnail {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Thumbnail&) const = default;
};

// A channel named inside an item, a watch page or a comment.
struct ChannelTag {
    std::string id;
    std::string name;
    std::vector<Thumbnail> avatar;
    Verification verification = Verification::None;
    bool operator==(const ChannelTag&) const = default;
};

struct VideoItem {
    std::string id;
    std::string name;
    std::optional<std::uint32_t> length;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    std::optional<std::string> publish_date_txt;
    std::optional<std::uint64_t> view_count;
    bool is_live = false;
    std::optional<std::string> short_description;
    bool operator==(const VideoItem&) const = default;
};

struct PlaylistItem {
    std::string id;
    std::string name;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    std::optional<std::uint64_t> video_count;
    bool operator==(const PlaylistItem&) const = default;
};

struct ChannelItem {
    std::string id;
    std::string name;
    std::optional<std::string> handle;
    std::vector<Thumbnail> avatar;
    std::string short_description;
    std::optional<std::uint64_t> subscriber_count;
    Verification verification = Verification::None;
    bool operator==(const ChannelItem&) const = default;
};

using YouTubeItem = std::variant<VideoItem, PlaylistItem, ChannelItem>;

// One page of a list.
template<class T> struct Paginator {
    std::vector<T> items;
    std::optional<std::string> ctoken;
    std::optional<std::string> visitor_data;
    std::optional<std::uint64_t> count;
    bool operator==(const Paginator&) const = default;
};

struct SearchResult {
    std::vector<YouTubeItem> items;
    std::uint64_t count = 0;
    std::optional<std::string> ctoken;
    std::optional<std::string> corrected_query;
    std::optional<std::string> visitor_data;
    bool operator==(const SearchResult&) const = default;
};

} // namespace skimmer::model
