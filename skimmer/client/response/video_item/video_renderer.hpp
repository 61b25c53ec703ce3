#pragma once

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/video_item/video_parts.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::video_item {

// A video in a result list, sent as "videoRenderer", "compactVideoRenderer" or
// "gridVideoRenderer". Badges, overlays and snippets that do not read are dropped.
struct VideoRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string title;
    std::optional<client::response::text::TextComponent> short_byline_text;
    std::optional<Thumbnails> channel_thumbnail;
    std::optional<ChannelThumbnailSupportedRenderers> channel_thumbnail_supported_renderers;
    std::optional<std::string> published_time_text;
    std::optional<std::string> length_text;
    std::optional<std::string> view_count_text;
    std::vector<ChannelBadge> owner_badges;
    std::vector<VideoBadge> badges;
    std::vector<TimeOverlay> thumbnail_overlays;
    std::optional<std::string> description_snippet;
    // Absent differs from an empty list.
    std::optional<std::vector<DetailedMetadataSnippet>> detailed_metadata_snippets;
    std::optional<UpcomingEventData> upcoming_event_data;

    [[nodiscard]] static std::expected<VideoRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoRenderer&) const = default;
};

} // namespace skimmer::client::response::video_item
