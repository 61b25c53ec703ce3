/*
 * Reads picture sets from the leaf up. A Thumbnail needs all of url, width and height, and
 * Thumbnails gathers them. ThumbnailsWrap, ImageView and AvatarViewModel each nest a set one
 * service key deeper.
 */
#include "skimmer/client/response/parts/thumbnails.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response {

std::expected<Thumbnail, ReadError> Thumbnail::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<Thumbnail>("Thumbnail", required_field<&Thumbnail::url>("url"),
            required_field<&Thumbnail::width>("width"), required_field<&Thumbnail::height>("height"));
    return layout.read(value);
}

std::expected<Thumbnails, ReadError> Thumbnails::deserialize(JsonValue value)
{
    // The list sits under "thumbnails" or, in its place, "sources". As a default_field it may be
    // left off, like the bylines of HeaderRenderer.
    static constexpr auto layout = record_layout<Thumbnails>(
        "Thumbnails", default_field<&Thumbnails::thumbnails>("thumbnails").alias("sources"));
    return layout.read(value);
}

std::expected<ThumbnailsWrap, ReadError> ThumbnailsWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ThumbnailsWrap>(
        "ThumbnailsWrap", default_field<&ThumbnailsWrap::thumbnail>("thumbnail"));
    return layout.read(value);
}

std::expected<ImageView, ReadError> ImageView::deserialize(JsonValue value)
{
    // Unlike ThumbnailsWrap above, ImageView requires its key, so an image view without "image"
    // fails.
    static constexpr auto layout
        = record_layout<ImageView>("ImageView", required_field<&ImageView::image>("image"));
    return layout.read(value);
}

std::expected<AvatarViewModel, ReadError> AvatarViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AvatarViewModel>(
        "AvatarViewModel", required_field<&AvatarViewModel::avatar_view_model>("avatarViewModel"));
    return layout.read(value);
}

} // namespace skimmer::client::response
