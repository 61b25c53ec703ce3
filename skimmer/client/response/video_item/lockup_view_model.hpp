/*
 * Declares the lockup records and the JsonRead specialization that lets the field layout read
 * LockupContentType. A LockupViewModel nests LockupViewModelMetadata, which nests
 * LockupViewModelMetadataInner, following the JSON nesting one key per level.
 */
#pragma once

#include "skimmer/client/response/parts/content_image.hpp"
#include "skimmer/client/response/parts/page_header_metadata.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>
#include <string>

// A video or a playlist as a lockup view model.
namespace skimmer::client::response::video_item {

// Unknown is both a name that can be read from JSON and the fallback for a type that cannot be
// read.
enum class LockupContentType : std::uint8_t { PlaylistLockup, VideoLockup, Unknown };

struct LockupViewModelMetadataInner {
    std::string title;
    PhMetadataView metadata;

    [[nodiscard]] static std::expected<LockupViewModelMetadataInner, ReadError> deserialize(JsonValue value);
    bool operator==(const LockupViewModelMetadataInner&) const = default;
};

// Exists only to step through the lockupMetadataViewModel key.
struct LockupViewModelMetadata {
    LockupViewModelMetadataInner lockup_metadata_view_model;

    [[nodiscard]] static std::expected<LockupViewModelMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const LockupViewModelMetadata&) const = default;
};

struct LockupViewModel {
    std::string content_id;
    // A missing, unlisted or unreadable type gives `Unknown`.
    LockupContentType content_type = LockupContentType::Unknown;
    ContentImage content_image;
    LockupViewModelMetadata metadata;

    [[nodiscard]] static std::expected<LockupViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const LockupViewModel&) const = default;
};

} // namespace skimmer::client::response::video_item

namespace skimmer::client::response {

// An explicit specialization has to be declared in the namespace of the JsonRead template, so it
// sits in this separate block; it must be visible wherever a LockupContentType field is read.
template<> struct JsonRead<video_item::LockupContentType> {
    [[nodiscard]] static std::expected<video_item::LockupContentType, ReadError> read(JsonValue value);
};

} // namespace skimmer::client::response
