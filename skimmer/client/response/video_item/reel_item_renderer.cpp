/*
 * Reads a short from a reel shelf. Six record readers, one per level of the navigation endpoint,
 * unwrap reelWatchEndpoint, overlay, reelPlayerOverlayRenderer, reelPlayerHeaderSupportedRenderers
 * and reelPlayerHeaderRenderer down to timestampText. ReelItemRenderer reads its own headline
 * fields and hands navigationEndpoint to that chain.
 */
#include "skimmer/client/response/video_item/reel_item_renderer.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

using client::response::text::plain_text;

std::expected<ReelPlayerHeaderRenderer, ReadError> ReelPlayerHeaderRenderer::deserialize(JsonValue value)
{
    // This is the leaf of the chain, where timestampText is flattened to a plain string.
    static constexpr auto layout = record_layout<ReelPlayerHeaderRenderer>("ReelPlayerHeaderRenderer",
        required_field<&ReelPlayerHeaderRenderer::timestamp_text, plain_text>("timestampText"));
    return layout.read(value);
}

std::expected<ReelPlayerHeaderRenderers, ReadError> ReelPlayerHeaderRenderers::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelPlayerHeaderRenderers>("ReelPlayerHeaderRenderers",
        required_field<&ReelPlayerHeaderRenderers::reel_player_header_renderer>("reelPlayerHeaderRenderer"));
    return layout.read(value);
}

std::expected<ReelPlayerOverlayRenderer, ReadError> ReelPlayerOverlayRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelPlayerOverlayRenderer>("ReelPlayerOverlayRenderer",
        required_field<&ReelPlayerOverlayRenderer::reel_player_header_supported_renderers>(
            "reelPlayerHeaderSupportedRenderers"));
    return layout.read(value);
}

std::expected<ReelPlayerOverlay, ReadError> ReelPlayerOverlay::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelPlayerOverlay>("ReelPlayerOverlay",
        required_field<&ReelPlayerOverlay::reel_player_overlay_renderer>("reelPlayerOverlayRenderer"));
    return layout.read(value);
}

std::expected<ReelWatchEndpoint, ReadError> ReelWatchEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelWatchEndpoint>(
        "ReelWatchEndpoint", required_field<&ReelWatchEndpoint::overlay>("overlay"));
    return layout.read(value);
}

std::expected<ReelNavigationEndpoint, ReadError> ReelNavigationEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelNavigationEndpoint>("ReelNavigationEndpoint",
        required_field<&ReelNavigationEndpoint::reel_watch_endpoint>("reelWatchEndpoint"));
    return layout.read(value);
}

// Walks the five nested members without any checks. Every link is a required field, so an endpoint
// that has been read always holds the string. The reference points into this object and stays
// valid only while the object lives.
const std::string& ReelNavigationEndpoint::timestamp_text() const
{
    return reel_watch_endpoint.overlay.reel_player_overlay_renderer.reel_player_header_supported_renderers
        .reel_player_header_renderer.timestamp_text;
}

std::expected<ReelItemRenderer, ReadError> ReelItemRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ReelItemRenderer>("ReelItemRenderer",
        required_field<&ReelItemRenderer::video_id>("videoId"),
        required_field<&ReelItemRenderer::thumbnail>("thumbnail"),
        required_field<&ReelItemRenderer::headline, plain_text>("headline"),
        optional_field<&ReelItemRenderer::view_count_text, plain_text>("viewCountText"),
        default_on_error_field<&ReelItemRenderer::navigation_endpoint>("navigationEndpoint"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
