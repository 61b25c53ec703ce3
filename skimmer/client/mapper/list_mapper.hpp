#pragma once

#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/video_item/youtube_list_item.hpp"
#include "skimmer/model/items.hpp"

#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::mapper {

// One item of a result list mapped, or none when it is not a video, playlist
// or channel, or its id does not check out.
[[nodiscard]] std::optional<model::VideoItem> map_video(const response::video_item::VideoRenderer& video);
[[nodiscard]] std::optional<model::PlaylistItem> map_playlist(
    const response::video_item::PlaylistRenderer& playlist);
[[nodiscard]] std::optional<model::ChannelItem> map_channel(
    const response::video_item::ChannelRenderer& channel);
// Artist when any badge says so, verified for any other badge, none without badges.
[[nodiscard]] model::Verification verification_of(const std::vector<response::ChannelBadge>& badges);
// Image entries with a web URL, in the order received.
[[nodiscard]] std::vector<model::Thumbnail> map_thumbnails(const response::Thumbnails& thumbnails);

// Walks result lists, wrappers included, and collects the items, the next
// page's token, a corrected query and the warnings of entries that did not read.
class YouTubeListMapper {
public:
    void map_list(const response::LenientList<response::video_item::YouTubeListItem>& list);
    void map_item(const response::video_item::YouTubeListItem& item);

    std::vector<model::YouTubeItem> items;
    std::vector<std::string> warnings;
    std::optional<std::string> ctoken;
    std::optional<std::string> corrected_query;
};

struct MappedSearch {
    model::SearchResult result;
    std::vector<std::string> warnings;
};

// The search answer as a search result. `request_visitor_data` is the visitor
// data the request used; it stands in when the answer names none.
[[nodiscard]] MappedSearch map_search(
    const response::search::Search& answer, const std::optional<std::string>& request_visitor_data);

} // namespace skimmer::client::mapper
