#pragma once

#include "skimmer/model/items.hpp"
#include "skimmer/model/rich_text.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The client's records of whole pages: a watch page, a comment, a channel and a
// playlist, each with the first page of its lists.
namespace skimmer::model {

struct Comment {
    std::optional<ChannelTag> author;
    richtext::RichText text;
    std::string publish_date;
    std::optional<std::uint32_t> like_count;
    std::optional<std::uint32_t> reply_count;
    bool pinned = false;
    bool hearted = false;
    bool operator==(const Comment&) const = default;
};

struct VideoDetails {
    std::string id;
    std::string name;
    richtext::RichText description;
    // A channel whose owner could not be read has an empty id.
    ChannelTag channel;
    std::optional<std::uint64_t> view_count;
    std::optional<std::uint32_t> like_count;
    std::optional<std::string> publish_date_txt;
    // Seconds; known only when the page carries it.
    std::optional<std::uint32_t> length;
    bool is_live = false;
    Paginator<VideoItem> recommended;
    // The first list continues the comments in the service's default order, the
    // second in the order of the sort menu's second entry.
    Paginator<Comment> top_comments;
    Paginator<Comment> latest_comments;
    bool operator==(const VideoDetails&) const = default;
};

struct Channel {
    std::string id;
    std::string name;
    std::optional<std::string> handle;
    std::vector<Thumbnail> avatar;
    std::string description;
    std::optional<std::uint64_t> subscriber_count;
    Verification verification = Verification::None;
    Paginator<VideoItem> content;
    bool operator==(const Channel&) const = default;
};

struct Playlist {
    std::string id;
    std::string name;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    std::optional<std::uint64_t> video_count;
    Paginator<VideoItem> videos;
    bool operator==(const Playlist&) const = default;
};

} // namespace skimmer::model
