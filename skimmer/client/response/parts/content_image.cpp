/*
 * Reads a content image into one of two forms that both end at an ImageViewOl. The direct form
 * sits under "thumbnailViewModel". The collection form adds two wrappers, "primaryThumbnail" and
 * then "thumbnailViewModel". Below the image, overlays lead to badge lists and each badge to a
 * TextBox. Lists are read with silent_list, and every layout is static constexpr and built once.
 */
#include "skimmer/client/response/parts/content_image.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response {

std::expected<ThumbnailBadges, ReadError> ThumbnailBadges::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ThumbnailBadges>("ThumbnailBadges",
        required_field<&ThumbnailBadges::thumbnail_badge_view_model>("thumbnailBadgeViewModel"));
    return layout.read(value);
}

std::expected<ThumbnailOverlayBadgeViewModel, ReadError> ThumbnailOverlayBadgeViewModel::deserialize(
    JsonValue value)
{
    // The key is still required. Only the elements pass through silent_list.
    static constexpr auto layout
        = record_layout<ThumbnailOverlayBadgeViewModel>("ThumbnailOverlayBadgeViewModel",
            required_field<&ThumbnailOverlayBadgeViewModel::thumbnail_badges, silent_list<ThumbnailBadges>>(
                "thumbnailBadges"));
    return layout.read(value);
}

std::expected<ImageViewOverlay, ReadError> ImageViewOverlay::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ImageViewOverlay>("ImageViewOverlay",
        required_field<&ImageViewOverlay::thumbnail_overlay_badge_view_model>(
            "thumbnailOverlayBadgeViewModel"));
    return layout.read(value);
}

std::expected<ImageViewOl, ReadError> ImageViewOl::deserialize(JsonValue value)
{
    // Both keys are required, so a view model with no "overlays" key fails. An overlays array
    // whose elements do not read is still accepted through silent_list.
    static constexpr auto layout
        = record_layout<ImageViewOl>("ImageViewOl", required_field<&ImageViewOl::image>("image"),
            required_field<&ImageViewOl::overlays, silent_list<ImageViewOverlay>>("overlays"));
    return layout.read(value);
}

std::expected<ThumbnailViewModelWrap, ReadError> ThumbnailViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ThumbnailViewModelWrap>("ThumbnailViewModelWrap",
        required_field<&ThumbnailViewModelWrap::thumbnail_view_model>("thumbnailViewModel"));
    return layout.read(value);
}

std::expected<CollectionThumbnailViewModel, ReadError> CollectionThumbnailViewModel::deserialize(
    JsonValue value)
{
    // The layout name has the ContentImage prefix because this record is reached as a variant of
    // ContentImage.
    static constexpr auto layout
        = variant_layout<CollectionThumbnailViewModel>("ContentImage::CollectionThumbnailViewModel",
            required_field<&CollectionThumbnailViewModel::primary_thumbnail>("primaryThumbnail"));
    return layout.read(value);
}

std::expected<ContentImage, ReadError> ContentImage::deserialize(JsonValue value)
{
    // Example: {"thumbnailViewModel": {"image": ..., "overlays": []}} gives value index 0.
    // {"collectionThumbnailViewModel": {"primaryThumbnail": {"thumbnailViewModel": {...}}}} gives
    // index 1 wrapping the same ImageViewOl shape.
    static constexpr auto layout
        = keyed_enum<ContentImage>(keyed_variant<ContentImage, ImageViewOl>("thumbnailViewModel"),
            keyed_variant<ContentImage, CollectionThumbnailViewModel>("collectionThumbnailViewModel"));
    return layout.read(value);
}

} // namespace skimmer::client::response
