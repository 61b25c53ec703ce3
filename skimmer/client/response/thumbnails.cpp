/*
 * Reads thumbnail lists and the records that wrap them through record_spec layouts. Each Thumbnail
 * needs url, width and height. The list and its wrapper fall back to their defaults when their key
 * is missing, so an absent list gives no thumbnails instead of an error.
 */
#include "skimmer/client/response/thumbnails.hpp"

#include "skimmer/client/response/record_spec.hpp"

namespace skimmer::client::response {

std::expected<Thumbnail, ReadError> Thumbnail::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<Thumbnail>("Thumbnail", required_field<&Thumbnail::url>("url"),
        required_field<&Thumbnail::width>("width"), required_field<&Thumbnail::height>("height"));
    return spec.read(value);
}

std::expected<Thumbnails, ReadError> Thumbnails::deserialize(JsonValue value)
{
    // The list may come under "thumbnails" or "sources"; with neither key it is empty.
    static constexpr auto spec = record_spec<Thumbnails>(
        "Thumbnails", default_field<&Thumbnails::thumbnails>("thumbnails").alias("sources"));
    return spec.read(value);
}

std::expected<ThumbnailsWrap, ReadError> ThumbnailsWrap::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ThumbnailsWrap>(
        "ThumbnailsWrap", default_field<&ThumbnailsWrap::thumbnail>("thumbnail"));
    return spec.read(value);
}

std::expected<ImageView, ReadError> ImageView::deserialize(JsonValue value)
{
    // Unlike the wrappers above, "image" and "avatarViewModel" are required, so a missing key
    // fails the record.
    static constexpr auto spec
        = record_spec<ImageView>("ImageView", required_field<&ImageView::image>("image"));
    return spec.read(value);
}

std::expected<AvatarViewModel, ReadError> AvatarViewModel::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<AvatarViewModel>(
        "AvatarViewModel", required_field<&AvatarViewModel::avatar_view_model>("avatarViewModel"));
    return spec.read(value);
}

} // namespace skimmer::client::response
