#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/client/response/text/text_component.hpp"

#include <expected>
#include <variant>
#include <vector>

// The metadata of view-model page headers and lockups, given as rows of parts.
namespace skimmer::client::response {

// Only the text of the avatar stack is read.
struct AvatarStack {
    TextComponentBox avatar_stack_view_model;

    [[nodiscard]] static std::expected<AvatarStack, ReadError> deserialize(JsonValue value);
    bool operator==(const AvatarStack&) const = default;
};

// A part keyed by "text" (the first component of an attributed text) or "avatarStack";
// any other key fails the part.
struct MetadataPart {
    std::variant<client::response::text::TextComponent, AvatarStack> value;

    [[nodiscard]] static std::expected<MetadataPart, ReadError> deserialize(JsonValue value);
    bool operator==(const MetadataPart&) const = default;
};

// Parts in service order; parts that do not read are dropped.
struct PhMetadataRow {
    std::vector<MetadataPart> metadata_parts;

    [[nodiscard]] static std::expected<PhMetadataRow, ReadError> deserialize(JsonValue value);
    bool operator==(const PhMetadataRow&) const = default;
};

// Rows in service order; rows that do not read are dropped.
struct PhMetadataView2 {
    std::vector<PhMetadataRow> metadata_rows;

    [[nodiscard]] static std::expected<PhMetadataView2, ReadError> deserialize(JsonValue value);
    bool operator==(const PhMetadataView2&) const = default;
};

struct PhMetadataView {
    PhMetadataView2 content_metadata_view_model;

    [[nodiscard]] static std::expected<PhMetadataView, ReadError> deserialize(JsonValue value);
    bool operator==(const PhMetadataView&) const = default;
};

} // namespace skimmer::client::response
