#pragma once

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::video_item {

// A playlist in a result list, sent as "playlistRenderer" or "gridPlaylistRenderer".
struct PlaylistRenderer {
    std::string playlist_id;
    std::string title;
    std::optional<Thumbnails> thumbnail;
    // One thumbnail set that does not read fails the playlist.
    std::optional<std::vector<Thumbnails>> thumbnails;
    // Sent as a decimal text.
    std::optional<std::uint64_t> video_count;
    std::optional<std::string> video_count_short_text;
    std::optional<client::response::text::TextComponent> short_byline_text;
    std::vector<ChannelBadge> owner_badges;

    [[nodiscard]] static std::expected<PlaylistRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const PlaylistRenderer&) const = default;
};

} // namespace skimmer::client::response::video_item
