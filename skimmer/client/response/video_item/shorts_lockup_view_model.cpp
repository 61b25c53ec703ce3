/*
 * Reads a short as a lockup: the entity id, the thumbnail and an overlay record. The overlay's
 * primary and secondary texts are attributed texts that are flattened with
 * AttributedText::deserialize_as_plain.
 */
#include "skimmer/client/response/video_item/shorts_lockup_view_model.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"

namespace skimmer::client::response::video_item {

using client::response::text::AttributedText;

std::expected<ShortsOverlayMetadata, ReadError> ShortsOverlayMetadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ShortsOverlayMetadata>("ShortsOverlayMetadata",
        required_field<&ShortsOverlayMetadata::primary_text, &AttributedText::deserialize_as_plain>(
            "primaryText"),
        optional_field<&ShortsOverlayMetadata::secondary_text, &AttributedText::deserialize_as_plain>(
            "secondaryText"));
    return layout.read(value);
}

std::expected<ShortsLockupViewModel, ReadError> ShortsLockupViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ShortsLockupViewModel>("ShortsLockupViewModel",
        required_field<&ShortsLockupViewModel::entity_id>("entityId"),
        required_field<&ShortsLockupViewModel::thumbnail>("thumbnail"),
        required_field<&ShortsLockupViewModel::overlay_metadata>("overlayMetadata"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
