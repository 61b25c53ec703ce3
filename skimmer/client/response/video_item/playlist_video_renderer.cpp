/*
 * Reads one entry of a playlist page. The id, thumbnail, title and byline are required, while the
 * length and the schedule may be absent. Thumbnail overlays go through silent_list, so only the
 * time-status overlays that read are kept.
 */
#include "skimmer/client/response/video_item/playlist_video_renderer.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

std::expected<PlaylistVideoRenderer, ReadError> PlaylistVideoRenderer::deserialize(JsonValue value)
{
    using client::response::text::first_run_text_component;
    using client::response::text::plain_text;
    using client::response::text::text_list;
    using V = PlaylistVideoRenderer;
    static constexpr auto layout
        = record_layout<V>("PlaylistVideoRenderer", required_field<&V::video_id>("videoId"),
            required_field<&V::thumbnail>("thumbnail"), required_field<&V::title, plain_text>("title"),
            required_field<&V::short_byline_text, first_run_text_component>("shortBylineText"),
            optional_field<&V::length_seconds, integer_text<std::uint32_t>>("lengthSeconds"),
            default_on_error_field<&V::video_info, text_list>("videoInfo"),
            default_field<&V::thumbnail_overlays, silent_list<TimeOverlay>>("thumbnailOverlays"),
            optional_field<&V::upcoming_event_data>("upcomingEventData"))
              .array_minimum(4);
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
