/*
 * Maps a badge object onto typed structs: the outer record needs "metadataBadgeRenderer", the
 * renderer needs "style", and the style string must equal one of two names exactly. A style with
 * any other name makes the read fail here.
 */
#include "skimmer/client/response/parts/channel_badge.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

namespace skimmer::client::response {

std::expected<ChannelBadgeStyle, ReadError> JsonRead<ChannelBadgeStyle>::read(JsonValue value)
{
    // Each layout is static constexpr, so it is built once and reused by every call, not rebuilt
    // per value.
    static constexpr auto layout = value_enum<ChannelBadgeStyle>(
        EnumName<ChannelBadgeStyle> {"BADGE_STYLE_TYPE_VERIFIED", ChannelBadgeStyle::BadgeStyleTypeVerified},
        EnumName<ChannelBadgeStyle> {
            "BADGE_STYLE_TYPE_VERIFIED_ARTIST", ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist});
    return layout.read(value);
}

std::expected<ChannelBadgeRenderer, ReadError> ChannelBadgeRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ChannelBadgeRenderer>(
        "ChannelBadgeRenderer", required_field<&ChannelBadgeRenderer::style>("style"));
    return layout.read(value);
}

std::expected<ChannelBadge, ReadError> ChannelBadge::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ChannelBadge>(
        "ChannelBadge", required_field<&ChannelBadge::metadata_badge_renderer>("metadataBadgeRenderer"));
    return layout.read(value);
}

} // namespace skimmer::client::response
