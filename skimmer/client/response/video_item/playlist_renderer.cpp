/*
 * Reads a playlist entry. Only the id and the title are required, the other keys may be absent,
 * and badges that fail to read are dropped instead of failing the playlist.
 */
#include "skimmer/client/response/video_item/playlist_renderer.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

std::expected<PlaylistRenderer, ReadError> PlaylistRenderer::deserialize(JsonValue value)
{
    using client::response::text::first_run_text_component;
    using client::response::text::plain_text;
    using P = PlaylistRenderer;
    static constexpr auto layout = record_layout<P>("PlaylistRenderer",
        required_field<&P::playlist_id>("playlistId"), required_field<&P::title, plain_text>("title"),
        optional_field<&P::thumbnail>("thumbnail"), optional_field<&P::thumbnails>("thumbnails"),
        optional_field<&P::video_count, integer_text<std::uint64_t>>("videoCount"),
        optional_field<&P::video_count_short_text, plain_text>("videoCountShortText"),
        optional_field<&P::short_byline_text, first_run_text_component>("shortBylineText"),
        default_field<&P::owner_badges, silent_list<ChannelBadge>>("ownerBadges"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
