/*
 * Reads the small parts shared by the video renderers. Two JsonRead specializations map fixed
 * style names to enumerators for the record readers. TimeOverlay unwraps
 * thumbnailOverlayTimeStatusRenderer into a TimeOverlayRenderer, and VideoBadge unwraps
 * metadataBadgeRenderer into a VideoBadgeRenderer. The other readers handle a schedule, a snippet
 * text and a two-level channel thumbnail wrapper.
 */
#include "skimmer/client/response/video_item/video_parts.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response {

std::expected<video_item::TimeOverlayStyle, ReadError> JsonRead<video_item::TimeOverlayStyle>::read(
    JsonValue value)
{
    using video_item::TimeOverlayStyle;
    // Names must match exactly. "LIVE" gives Live, but a string such as "OTHER" is not listed, so
    // this read fails and the overlay's default_on_error field keeps Default.
    static constexpr auto layout
        = value_enum<TimeOverlayStyle>(EnumName<TimeOverlayStyle> {"DEFAULT", TimeOverlayStyle::Default},
            EnumName<TimeOverlayStyle> {"LIVE", TimeOverlayStyle::Live},
            EnumName<TimeOverlayStyle> {"SHORTS", TimeOverlayStyle::Shorts});
    return layout.read(value);
}

std::expected<video_item::VideoBadgeStyle, ReadError> JsonRead<video_item::VideoBadgeStyle>::read(
    JsonValue value)
{
    using video_item::VideoBadgeStyle;
    // The table has a single entry, so only "BADGE_STYLE_TYPE_LIVE_NOW" reads and any other style
    // string gives an error here.
    static constexpr auto layout = value_enum<VideoBadgeStyle>(
        EnumName<VideoBadgeStyle> {"BADGE_STYLE_TYPE_LIVE_NOW", VideoBadgeStyle::LiveNow});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::video_item {

using client::response::text::plain_text;

std::expected<TimeOverlayRenderer, ReadError> TimeOverlayRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<TimeOverlayRenderer>("TimeOverlayRenderer",
        required_field<&TimeOverlayRenderer::text, plain_text>("text"),
        default_on_error_field<&TimeOverlayRenderer::style>("style"));
    return layout.read(value);
}

std::expected<TimeOverlay, ReadError> TimeOverlay::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<TimeOverlay>("TimeOverlay",
        required_field<&TimeOverlay::thumbnail_overlay_time_status_renderer>(
            "thumbnailOverlayTimeStatusRenderer"));
    return layout.read(value);
}

std::expected<VideoBadgeRenderer, ReadError> VideoBadgeRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VideoBadgeRenderer>(
        "VideoBadgeRenderer", required_field<&VideoBadgeRenderer::style>("style"));
    return layout.read(value);
}

std::expected<VideoBadge, ReadError> VideoBadge::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VideoBadge>(
        "VideoBadge", required_field<&VideoBadge::metadata_badge_renderer>("metadataBadgeRenderer"));
    return layout.read(value);
}

std::expected<UpcomingEventData, ReadError> UpcomingEventData::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<UpcomingEventData>("UpcomingEventData",
        required_field<&UpcomingEventData::start_time, integer_text<std::int64_t>>("startTime"));
    return layout.read(value);
}

std::expected<DetailedMetadataSnippet, ReadError> DetailedMetadataSnippet::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<DetailedMetadataSnippet>("DetailedMetadataSnippet",
        required_field<&DetailedMetadataSnippet::snippet_text, plain_text>("snippetText"));
    return layout.read(value);
}

std::expected<ChannelThumbnailWithLinkRenderer, ReadError> ChannelThumbnailWithLinkRenderer::deserialize(
    JsonValue value)
{
    static constexpr auto layout
        = record_layout<ChannelThumbnailWithLinkRenderer>("ChannelThumbnailWithLinkRenderer",
            required_field<&ChannelThumbnailWithLinkRenderer::thumbnail>("thumbnail"));
    return layout.read(value);
}

std::expected<ChannelThumbnailSupportedRenderers, ReadError> ChannelThumbnailSupportedRenderers::deserialize(
    JsonValue value)
{
    static constexpr auto layout
        = record_layout<ChannelThumbnailSupportedRenderers>("ChannelThumbnailSupportedRenderers",
            required_field<&ChannelThumbnailSupportedRenderers::channel_thumbnail_with_link_renderer>(
                "channelThumbnailWithLinkRenderer"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
