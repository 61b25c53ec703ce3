/*
 * Reads a lockup: the item's id, its content type, its image and a two-level metadata wrapper
 * whose inner record holds the title and a metadata view. LockupViewModel::deserialize hands each
 * field to its type's reader, so metadata passes through LockupViewModelMetadata into
 * LockupViewModelMetadataInner. The content type goes through the JsonRead specialization, which
 * matches the JSON string against a fixed name table.
 */
#include "skimmer/client/response/video_item/lockup_view_model.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"

namespace skimmer::client::response {

std::expected<video_item::LockupContentType, ReadError> JsonRead<video_item::LockupContentType>::read(
    JsonValue value)
{
    using video_item::LockupContentType;
    // Each EnumName pairs an exact JSON string with an enumerator. For example,
    // "LOCKUP_CONTENT_TYPE_VIDEO" gives VideoLockup, while an unlisted string gives no value here
    // and the field reader in LockupViewModel falls back to Unknown.
    static constexpr auto layout = value_enum<LockupContentType>(
        EnumName<LockupContentType> {"LOCKUP_CONTENT_TYPE_PLAYLIST", LockupContentType::PlaylistLockup},
        EnumName<LockupContentType> {"LOCKUP_CONTENT_TYPE_VIDEO", LockupContentType::VideoLockup},
        EnumName<LockupContentType> {"UNKNOWN", LockupContentType::Unknown});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::video_item {

std::expected<LockupViewModelMetadataInner, ReadError> LockupViewModelMetadataInner::deserialize(
    JsonValue value)
{
    using client::response::text::AttributedText;
    static constexpr auto layout = record_layout<LockupViewModelMetadataInner>("LockupViewModelMetadataInner",
        required_field<&LockupViewModelMetadataInner::title, &AttributedText::deserialize_as_plain>("title"),
        required_field<&LockupViewModelMetadataInner::metadata>("metadata"));
    return layout.read(value);
}

std::expected<LockupViewModelMetadata, ReadError> LockupViewModelMetadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<LockupViewModelMetadata>("LockupViewModelMetadata",
        required_field<&LockupViewModelMetadata::lockup_metadata_view_model>("lockupMetadataViewModel"));
    return layout.read(value);
}

std::expected<LockupViewModel, ReadError> LockupViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<LockupViewModel>("LockupViewModel",
        required_field<&LockupViewModel::content_id>("contentId"),
        default_on_error_field<&LockupViewModel::content_type>("contentType"),
        required_field<&LockupViewModel::content_image>("contentImage"),
        required_field<&LockupViewModel::metadata>("metadata"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
