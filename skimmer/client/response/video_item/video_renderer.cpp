/*
 * Reads one video entry from its JSON object through a field layout. Video id, thumbnail and title
 * must be present, the title read as plain text; every other field may be missing. The owner
 * badge, badge and overlay lists default to empty and drop items that fail to read, while a
 * missing detailedMetadataSnippets stays none rather than becoming an empty list.
 */
#include "skimmer/client/response/video_item/video_renderer.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

std::expected<VideoRenderer, ReadError> VideoRenderer::deserialize(JsonValue value)
{
    using client::response::text::first_run_text_component;
    using client::response::text::plain_text;
    using V = VideoRenderer;
    // Static and constexpr, so the layout is built once and reused by every call. Byline, time,
    // length and view texts are read through plain_text or first_run_text_component before being
    // stored as strings.
    static constexpr auto layout = record_layout<V>("VideoRenderer", required_field<&V::video_id>("videoId"),
        required_field<&V::thumbnail>("thumbnail"), required_field<&V::title, plain_text>("title"),
        optional_field<&V::short_byline_text, first_run_text_component>("shortBylineText"),
        optional_field<&V::channel_thumbnail>("channelThumbnail"),
        optional_field<&V::channel_thumbnail_supported_renderers>("channelThumbnailSupportedRenderers"),
        optional_field<&V::published_time_text, plain_text>("publishedTimeText"),
        optional_field<&V::length_text, plain_text>("lengthText"),
        optional_field<&V::view_count_text, plain_text>("viewCountText"),
        default_field<&V::owner_badges, silent_list<ChannelBadge>>("ownerBadges"),
        default_field<&V::badges, silent_list<VideoBadge>>("badges"),
        default_field<&V::thumbnail_overlays, silent_list<TimeOverlay>>("thumbnailOverlays"),
        optional_field<&V::description_snippet, plain_text>("descriptionSnippet"),
        optional_field<&V::detailed_metadata_snippets, silent_list<DetailedMetadataSnippet>>(
            "detailedMetadataSnippets"),
        optional_field<&V::upcoming_event_data>("upcomingEventData"))
                                       .array_minimum(4);
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
