/*
 * Declares the shorts lockup and its overlay record, each read from JSON by its static deserialize
 * and compared member by member.
 */
#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <optional>
#include <string>

// A short video as a lockup view model.
namespace skimmer::client::response::video_item {

struct ShortsOverlayMetadata {
    std::string primary_text;
    // Empty when the overlay carries no secondary text.
    std::optional<std::string> secondary_text;

    [[nodiscard]] static std::expected<ShortsOverlayMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const ShortsOverlayMetadata&) const = default;
};

struct ShortsLockupViewModel {
    std::string entity_id;
    Thumbnails thumbnail;
    // Holds the short's texts; a ShortsLockupViewModel cannot be read without them.
    ShortsOverlayMetadata overlay_metadata;

    [[nodiscard]] static std::expected<ShortsLockupViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const ShortsLockupViewModel&) const = default;
};

} // namespace skimmer::client::response::video_item
