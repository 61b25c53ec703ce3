#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/video_item/video_parts.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::video_item {

// An entry of a playlist page.
struct PlaylistVideoRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string title;
    // The first run of the byline; a byline without runs fails the entry.
    client::response::text::TextComponent short_byline_text;
    // The video's length in seconds, sent as a decimal text.
    std::optional<std::uint32_t> length_seconds;
    // The runs of the video info text; a value that does not read gives an empty list.
    std::vector<std::string> video_info;
    std::vector<TimeOverlay> thumbnail_overlays;
    std::optional<UpcomingEventData> upcoming_event_data;

    [[nodiscard]] static std::expected<PlaylistVideoRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const PlaylistVideoRenderer&) const = default;
};

} // namespace skimmer::client::response::video_item
