/*
 * Declares the records a content image reads into: two entry forms of ContentImage that both end
 * at an ImageViewOl, which holds the image and, three levels down, the badge texts. Each struct
 * has a static deserialize that returns a ReadError on failure, and defaulted equality that
 * compares every member.
 */
#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_box.hpp"

#include <expected>
#include <variant>
#include <vector>

// The content image of a lockup view model, with the badges drawn over it.
namespace skimmer::client::response {

struct ThumbnailBadges {
    // The badge's text, read from "thumbnailBadgeViewModel".
    TextBox thumbnail_badge_view_model;

    [[nodiscard]] static std::expected<ThumbnailBadges, ReadError> deserialize(JsonValue value);
    bool operator==(const ThumbnailBadges&) const = default;
};

struct ThumbnailOverlayBadgeViewModel {
    // Silent lenient list.
    std::vector<ThumbnailBadges> thumbnail_badges;

    [[nodiscard]] static std::expected<ThumbnailOverlayBadgeViewModel, ReadError> deserialize(
        JsonValue value);
    bool operator==(const ThumbnailOverlayBadgeViewModel&) const = default;
};

struct ImageViewOverlay {
    ThumbnailOverlayBadgeViewModel thumbnail_overlay_badge_view_model;

    [[nodiscard]] static std::expected<ImageViewOverlay, ReadError> deserialize(JsonValue value);
    bool operator==(const ImageViewOverlay&) const = default;
};

// An image with its overlays; overlays of other kinds are dropped.
struct ImageViewOl {
    Thumbnails image;
    // Read with silent_list, so this vector may be empty.
    std::vector<ImageViewOverlay> overlays;

    [[nodiscard]] static std::expected<ImageViewOl, ReadError> deserialize(JsonValue value);
    bool operator==(const ImageViewOl&) const = default;
};

struct ThumbnailViewModelWrap {
    ImageViewOl thumbnail_view_model;

    [[nodiscard]] static std::expected<ThumbnailViewModelWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ThumbnailViewModelWrap&) const = default;
};

struct CollectionThumbnailViewModel {
    // The collection form's thumbnail, one wrapper above the same ImageViewOl the direct form
    // holds.
    ThumbnailViewModelWrap primary_thumbnail;

    [[nodiscard]] static std::expected<CollectionThumbnailViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const CollectionThumbnailViewModel&) const = default;
};

// Keyed by "thumbnailViewModel" or "collectionThumbnailViewModel"; any other key fails.
struct ContentImage {
    // Index 0 is the "thumbnailViewModel" form and index 1 the collection form.
    std::variant<ImageViewOl, CollectionThumbnailViewModel> value;

    [[nodiscard]] static std::expected<ContentImage, ReadError> deserialize(JsonValue value);
    bool operator==(const ContentImage&) const = default;
};

} // namespace skimmer::client::response
