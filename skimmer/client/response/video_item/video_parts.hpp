#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>
#include <string>

// The parts of the classic video renderers: thumbnail overlays, badges, the schedule of an
// upcoming video, metadata snippets and the linked channel thumbnail.
namespace skimmer::client::response::video_item {

enum class TimeOverlayStyle : std::uint8_t { Default, Live, Shorts };

// Only live-now badges read; a badge of another style fails and drops out of its list.
enum class VideoBadgeStyle : std::uint8_t { LiveNow };

struct TimeOverlayRenderer {
    std::string text;
    // A missing, unlisted or unreadable style gives `Default`.
    TimeOverlayStyle style = TimeOverlayStyle::Default;

    [[nodiscard]] static std::expected<TimeOverlayRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const TimeOverlayRenderer&) const = default;
};

// One thumbnail overlay; overlays of other kinds fail and drop out of their list.
struct TimeOverlay {
    TimeOverlayRenderer thumbnail_overlay_time_status_renderer;

    [[nodiscard]] static std::expected<TimeOverlay, ReadError> deserialize(JsonValue value);
    bool operator==(const TimeOverlay&) const = default;
};

struct VideoBadgeRenderer {
    VideoBadgeStyle style = VideoBadgeStyle::LiveNow;

    [[nodiscard]] static std::expected<VideoBadgeRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoBadgeRenderer&) const = default;
};

struct VideoBadge {
    VideoBadgeRenderer metadata_badge_renderer;

    [[nodiscard]] static std::expected<VideoBadge, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoBadge&) const = default;
};

// The schedule of a video that has not started yet.
struct UpcomingEventData {
    // Seconds since the Unix epoch, sent as a decimal text.
    std::int64_t start_time = 0;

    [[nodiscard]] static std::expected<UpcomingEventData, ReadError> deserialize(JsonValue value);
    bool operator==(const UpcomingEventData&) const = default;
};

struct DetailedMetadataSnippet {
    std::string snippet_text;

    [[nodiscard]] static std::expected<DetailedMetadataSnippet, ReadError> deserialize(JsonValue value);
    bool operator==(const DetailedMetadataSnippet&) const = default;
};

struct ChannelThumbnailWithLinkRenderer {
    Thumbnails thumbnail;

    [[nodiscard]] static std::expected<ChannelThumbnailWithLinkRenderer, ReadError> deserialize(
        JsonValue value);
    bool operator==(const ChannelThumbnailWithLinkRenderer&) const = default;
};

struct ChannelThumbnailSupportedRenderers {
    ChannelThumbnailWithLinkRenderer channel_thumbnail_with_link_renderer;

    [[nodiscard]] static std::expected<ChannelThumbnailSupportedRenderers, ReadError> deserialize(
        JsonValue value);
    bool operator==(const ChannelThumbnailSupportedRenderers&) const = default;
};

} // namespace skimmer::client::response::video_item

namespace skimmer::client::response {

template<> struct JsonRead<video_item::TimeOverlayStyle> {
    [[nodiscard]] static std::expected<video_item::TimeOverlayStyle, ReadError> read(JsonValue value);
};

template<> struct JsonRead<video_item::VideoBadgeStyle> {
    [[nodiscard]] static std::expected<video_item::VideoBadgeStyle, ReadError> read(JsonValue value);
};

} // namespace skimmer::client::response
