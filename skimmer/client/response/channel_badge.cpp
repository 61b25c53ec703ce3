/*
 * Reads a channel badge in three steps: ChannelBadge requires "metadataBadgeRenderer", whose
 * object requires "style", whose string must match one of two style names exactly. For example
 * {"metadataBadgeRenderer": {"style": "BADGE_STYLE_TYPE_VERIFIED_ARTIST"}} gives a badge with
 * BadgeStyleTypeVerifiedArtist.
 */
#include "skimmer/client/response/channel_badge.hpp"

#include "skimmer/client/response/record_spec.hpp"
#include "skimmer/client/response/value_enum.hpp"

namespace skimmer::client::response {

std::expected<ChannelBadgeStyle, ReadError> JsonRead<ChannelBadgeStyle>::read(JsonValue value)
{
    // Only these two names map to a style. The table is static constexpr, so it is built once and
    // shared by every call.
    static constexpr auto spec = value_enum<ChannelBadgeStyle>(
        EnumName<ChannelBadgeStyle> {"BADGE_STYLE_TYPE_VERIFIED", ChannelBadgeStyle::BadgeStyleTypeVerified},
        EnumName<ChannelBadgeStyle> {
            "BADGE_STYLE_TYPE_VERIFIED_ARTIST", ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist});
    return spec.read(value);
}

std::expected<ChannelBadgeRenderer, ReadError> ChannelBadgeRenderer::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ChannelBadgeRenderer>(
        "ChannelBadgeRenderer", required_field<&ChannelBadgeRenderer::style>("style"));
    return spec.read(value);
}

std::expected<ChannelBadge, ReadError> ChannelBadge::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ChannelBadge>(
        "ChannelBadge", required_field<&ChannelBadge::metadata_badge_renderer>("metadataBadgeRenderer"));
    return spec.read(value);
}

} // namespace skimmer::client::response
