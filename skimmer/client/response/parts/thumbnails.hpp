#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace skimmer::client::response {

// One picture of a set, in one size.
struct Thumbnail {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    [[nodiscard]] static std::expected<Thumbnail, ReadError> deserialize(JsonValue value);
    bool operator==(const Thumbnail&) const = default;
};

// The pictures of one image in the sizes offered, in the order received. The list is
// plain: one picture that does not read fails the set.
struct Thumbnails {
    std::vector<Thumbnail> thumbnails;

    [[nodiscard]] static std::expected<Thumbnails, ReadError> deserialize(JsonValue value);
    bool operator==(const Thumbnails&) const = default;
};

struct ThumbnailsWrap {
    Thumbnails thumbnail;

    [[nodiscard]] static std::expected<ThumbnailsWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ThumbnailsWrap&) const = default;
};

// An image view model.
struct ImageView {
    Thumbnails image;

    [[nodiscard]] static std::expected<ImageView, ReadError> deserialize(JsonValue value);
    bool operator==(const ImageView&) const = default;
};

struct AvatarViewModel {
    ImageView avatar_view_model;

    [[nodiscard]] static std::expected<AvatarViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const AvatarViewModel&) const = default;
};

} // namespace skimmer::client::response
