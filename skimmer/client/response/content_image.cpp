/*
 * Reads a content image by its key and follows it down to an image with badge overlays.
 * ContentImage chooses its variant by key. "thumbnailViewModel" reads an ImageViewOl directly.
 * "collectionThumbnailViewModel" reaches one through "primaryThumbnail" and then
 * "thumbnailViewModel". Each ImageViewOl needs "image" and "overlays", and the overlays and their
 * badges are read as silent lists. Every spec is static constexpr and is built once for all calls.
 */
#include "skimmer/client/response/content_image.hpp"

#include "skimmer/client/response/keyed_enum.hpp"
#include "skimmer/client/response/lenient_list.hpp"
#include "skimmer/client/response/record_spec.hpp"

namespace skimmer::client::response {

std::expected<ThumbnailBadges, ReadError> ThumbnailBadges::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ThumbnailBadges>("ThumbnailBadges",
        required_field<&ThumbnailBadges::thumbnail_badge_view_model>("thumbnailBadgeViewModel"));
    return spec.read(value);
}

std::expected<ThumbnailOverlayBadgeViewModel, ReadError> ThumbnailOverlayBadgeViewModel::deserialize(
    JsonValue value)
{
    // The "thumbnailBadges" key itself stays required. silent_list changes how its elements are
    // read, not whether the key must be present.
    static constexpr auto spec = record_spec<ThumbnailOverlayBadgeViewModel>("ThumbnailOverlayBadgeViewModel",
        required_field<&ThumbnailOverlayBadgeViewModel::thumbnail_badges, silent_list<ThumbnailBadges>>(
            "thumbnailBadges"));
    return spec.read(value);
}

std::expected<ImageViewOverlay, ReadError> ImageViewOverlay::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ImageViewOverlay>("ImageViewOverlay",
        required_field<&ImageViewOverlay::thumbnail_overlay_badge_view_model>(
            "thumbnailOverlayBadgeViewModel"));
    return spec.read(value);
}

std::expected<ImageViewOl, ReadError> ImageViewOl::deserialize(JsonValue value)
{
    static constexpr auto spec
        = record_spec<ImageViewOl>("ImageViewOl", required_field<&ImageViewOl::image>("image"),
            required_field<&ImageViewOl::overlays, silent_list<ImageViewOverlay>>("overlays"));
    return spec.read(value);
}

std::expected<ThumbnailViewModelWrap, ReadError> ThumbnailViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ThumbnailViewModelWrap>("ThumbnailViewModelWrap",
        required_field<&ThumbnailViewModelWrap::thumbnail_view_model>("thumbnailViewModel"));
    return spec.read(value);
}

std::expected<CollectionThumbnailViewModel, ReadError> CollectionThumbnailViewModel::deserialize(
    JsonValue value)
{
    // The spec name carries the ContentImage prefix because this record is reached as one of
    // ContentImage's variants.
    static constexpr auto spec
        = variant_spec<CollectionThumbnailViewModel>("ContentImage::CollectionThumbnailViewModel",
            required_field<&CollectionThumbnailViewModel::primary_thumbnail>("primaryThumbnail"));
    return spec.read(value);
}

std::expected<ContentImage, ReadError> ContentImage::deserialize(JsonValue value)
{
    // Example: {"collectionThumbnailViewModel": {"primaryThumbnail": {"thumbnailViewModel":
    // {...}}}} holds a CollectionThumbnailViewModel, whose primary_thumbnail.thumbnail_view_model
    // is the ImageViewOl.
    static constexpr auto spec
        = keyed_enum<ContentImage>(keyed_variant<ContentImage, ImageViewOl>("thumbnailViewModel"),
            keyed_variant<ContentImage, CollectionThumbnailViewModel>("collectionThumbnailViewModel"));
    return spec.read(value);
}

} // namespace skimmer::client::response
