#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/verification.hpp"

#include <cstdint>
#include <expected>
#include <vector>

// An image that stands in an attributed text, such as a verification badge. Of the run
// object only its element is read; a run whose chain does not read to the end is dropped by
// its list.
namespace skimmer::client::response {

enum class IconName : std::uint8_t {
    CheckCircleFilled,
    // Named "AUDIO_BADGE" or "MUSIC_FILLED".
    AudioBadge,
};

template<> struct JsonRead<IconName> {
    [[nodiscard]] static std::expected<IconName, ReadError> read(JsonValue value);
};

struct ClientResource {
    IconName image_name = IconName::CheckCircleFilled;

    [[nodiscard]] static std::expected<ClientResource, ReadError> deserialize(JsonValue value);
    bool operator==(const ClientResource&) const = default;
};

struct AttachmentRunElementImageSource {
    ClientResource client_resource;

    [[nodiscard]] static std::expected<AttachmentRunElementImageSource, ReadError> deserialize(
        JsonValue value);
    bool operator==(const AttachmentRunElementImageSource&) const = default;
};

struct AttachmentRunElementImage {
    // Silent lenient list: a source naming an unknown icon is dropped.
    std::vector<AttachmentRunElementImageSource> sources;

    [[nodiscard]] static std::expected<AttachmentRunElementImage, ReadError> deserialize(JsonValue value);
    bool operator==(const AttachmentRunElementImage&) const = default;
};

struct AttachmentRunElementImageType {
    AttachmentRunElementImage image;

    [[nodiscard]] static std::expected<AttachmentRunElementImageType, ReadError> deserialize(JsonValue value);
    bool operator==(const AttachmentRunElementImageType&) const = default;
};

struct AttachmentRunElementType {
    AttachmentRunElementImageType image_type;

    [[nodiscard]] static std::expected<AttachmentRunElementType, ReadError> deserialize(JsonValue value);
    bool operator==(const AttachmentRunElementType&) const = default;
};

struct AttachmentRunElement {
    AttachmentRunElementType type;

    [[nodiscard]] static std::expected<AttachmentRunElement, ReadError> deserialize(JsonValue value);
    bool operator==(const AttachmentRunElement&) const = default;
};

struct AttachmentRun {
    AttachmentRunElement element;

    [[nodiscard]] static std::expected<AttachmentRun, ReadError> deserialize(JsonValue value);
    // The mark the run's first image source stands for; none without a source.
    [[nodiscard]] text::Verification verification() const;
    bool operator==(const AttachmentRun&) const = default;
};

} // namespace skimmer::client::response
