/*
 * Reads header metadata from the top down. PhMetadataView requires contentMetadataViewModel, which
 * holds metadataRows; each row holds metadataParts, and each part is a text component or an avatar
 * stack. Both lists go through silent_list, so a bad part shrinks its row and a bad row shrinks
 * the view. Every wrapper key is still required.
 */
#include "skimmer/client/response/parts/page_header_metadata.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"

namespace skimmer::client::response {

std::expected<AvatarStack, ReadError> AvatarStack::deserialize(JsonValue value)
{
    // The label MetadataPart::AvatarStack names the MetadataPart alternative this reader fills.
    // The one field, avatarStackViewModel, is read as a text box.
    static constexpr auto layout = variant_layout<AvatarStack>("MetadataPart::AvatarStack",
        required_field<&AvatarStack::avatar_stack_view_model>("avatarStackViewModel"));
    return layout.read(value);
}

std::expected<MetadataPart, ReadError> MetadataPart::deserialize(JsonValue value)
{
    using client::response::text::TextComponent;
    // The key that is present picks the alternative. "text" is turned into one TextComponent by
    // first_attributed_component, and "avatarStack" goes through the AvatarStack reader above.
    static constexpr auto layout = keyed_enum<MetadataPart>(
        keyed_variant<MetadataPart, TextComponent, &text::first_attributed_component>("text"),
        keyed_variant<MetadataPart, AvatarStack>("avatarStack"));
    return layout.read(value);
}

std::expected<PhMetadataRow, ReadError> PhMetadataRow::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhMetadataRow>("PhMetadataRow",
        required_field<&PhMetadataRow::metadata_parts, silent_list<MetadataPart>>("metadataParts"));
    return layout.read(value);
}

std::expected<PhMetadataView2, ReadError> PhMetadataView2::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhMetadataView2>("PhMetadataView2",
        required_field<&PhMetadataView2::metadata_rows, silent_list<PhMetadataRow>>("metadataRows"));
    return layout.read(value);
}

std::expected<PhMetadataView, ReadError> PhMetadataView::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhMetadataView>("PhMetadataView",
        required_field<&PhMetadataView::content_metadata_view_model>("contentMetadataViewModel"));
    return layout.read(value);
}

} // namespace skimmer::client::response
