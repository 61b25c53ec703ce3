/*
 * Reads the items of a result list. YouTubeListItem picks a type by the object's renderer key, and
 * the wrapper types read their nested items as YouTubeListItem again, so a shelf or section can
 * hold further shelves or sections to any depth. Several keys share one type: the three video keys
 * read as VideoRenderer, both playlist keys as PlaylistRenderer, shelves as RichItemRenderer and
 * grids as ItemSectionRenderer. Keys not listed become Other through the catch-all.
 */
#include "skimmer/client/response/video_item/youtube_list_item.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

using client::response::text::plain_text;

std::expected<ShowingResultsForRenderer, ReadError> ShowingResultsForRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout
        = variant_layout<ShowingResultsForRenderer>("YouTubeListItem::ShowingResultsForRenderer",
            required_field<&ShowingResultsForRenderer::corrected_query, plain_text>("correctedQuery"));
    return layout.read(value);
}

// shelfRenderer is read by this same layout, so a shelf must also carry its single item under
// "content".
std::expected<RichItemRenderer, ReadError> RichItemRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = variant_layout<RichItemRenderer>(
        "YouTubeListItem::RichItemRenderer", required_field<&RichItemRenderer::content>("content"));
    return layout.read(value);
}

// Defined here rather than defaulted in the header, where YouTubeListItem is still an incomplete
// type.
bool operator==(const RichItemRenderer& a, const RichItemRenderer& b)
{
    return a.content == b.content;
}

std::expected<ItemSectionRenderer, ReadError> ItemSectionRenderer::deserialize(JsonValue value)
{
    // "items" is accepted in place of "contents". Entries that fail to read go into the
    // LenientList's warnings instead of failing the section.
    static constexpr auto layout = variant_layout<ItemSectionRenderer>("YouTubeListItem::ItemSectionRenderer",
        required_field<&ItemSectionRenderer::contents>("contents").alias("items"));
    return layout.read(value);
}

bool operator==(const ItemSectionRenderer& a, const ItemSectionRenderer& b)
{
    return a.contents == b.contents;
}

std::expected<ChannelAgeGateRenderer, ReadError> ChannelAgeGateRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout
        = variant_layout<ChannelAgeGateRenderer>("YouTubeListItem::ChannelAgeGateRenderer",
            required_field<&ChannelAgeGateRenderer::channel_title>("channelTitle"),
            required_field<&ChannelAgeGateRenderer::main_text, plain_text>("mainText"));
    return layout.read(value);
}

namespace {

// The catch-all factory: it builds an Other without reading the value.
YouTubeListItem other()
{
    return {YouTubeListItem::Other {}};
}

} // namespace

std::expected<YouTubeListItem, ReadError> YouTubeListItem::deserialize(JsonValue value)
{
    using I = YouTubeListItem;
    // Because keys that share a type produce the same alternative, the result does not record
    // which of them the service sent.
    static constexpr auto layout
        = keyed_enum_with_catch_all<I>(&other, keyed_variant<I, VideoRenderer>("videoRenderer"),
            keyed_variant<I, VideoRenderer>("compactVideoRenderer"),
            keyed_variant<I, VideoRenderer>("gridVideoRenderer"),
            keyed_variant<I, ReelItemRenderer>("reelItemRenderer"),
            keyed_variant<I, ShortsLockupViewModel>("shortsLockupViewModel"),
            keyed_variant<I, PlaylistVideoRenderer>("playlistVideoRenderer"),
            keyed_variant<I, PlaylistRenderer>("playlistRenderer"),
            keyed_variant<I, PlaylistRenderer>("gridPlaylistRenderer"),
            keyed_variant<I, ChannelRenderer>("channelRenderer"),
            keyed_variant<I, LockupViewModel>("lockupViewModel"),
            keyed_variant<I, ContinuationItemRenderer>("continuationItemRenderer"),
            keyed_variant<I, ShowingResultsForRenderer>("showingResultsForRenderer"),
            keyed_variant<I, RichItemRenderer>("richItemRenderer"),
            keyed_variant<I, RichItemRenderer>("shelfRenderer"),
            keyed_variant<I, ItemSectionRenderer>("itemSectionRenderer"),
            keyed_variant<I, ItemSectionRenderer>("gridRenderer"),
            keyed_variant<I, ItemSectionRenderer>("expandedShelfContentsRenderer"),
            keyed_variant<I, ChannelAgeGateRenderer>("channelAgeGateRenderer"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
