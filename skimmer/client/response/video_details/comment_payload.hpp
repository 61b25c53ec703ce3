#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

// The entity payloads that carry the data of new-style comments. A comment view model names
// its payloads by entity key; the readers keep them apart and never join them.
namespace skimmer::client::response::video_details {

enum class HeartState : std::uint8_t { ToolbarHeartStateUnhearted, ToolbarHeartStateHearted };

struct CommentProperties {
    client::response::text::TextComponents content;
    // As the service writes it.
    std::string published_time;

    [[nodiscard]] static std::expected<CommentProperties, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentProperties&) const = default;
};

struct CommentAuthor {
    std::string channel_id;
    std::string display_name;
    bool is_verified = false;
    bool is_artist = false;
    bool is_creator = false;

    [[nodiscard]] static std::expected<CommentAuthor, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentAuthor&) const = default;
};

// Both counts as the service writes them.
struct CommentToolbar {
    std::string like_count_notliked;
    std::string reply_count;

    [[nodiscard]] static std::expected<CommentToolbar, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentToolbar&) const = default;
};

struct CommentEntityPayload {
    CommentProperties properties;
    // Absent when it does not read.
    std::optional<CommentAuthor> author;
    CommentToolbar toolbar;
    ImageView avatar;

    [[nodiscard]] static std::expected<CommentEntityPayload, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentEntityPayload&) const = default;
};

struct VoiceReplyContainer2 {
    client::response::text::TextComponents transcript_text;

    [[nodiscard]] static std::expected<VoiceReplyContainer2, ReadError> deserialize(JsonValue value);
    bool operator==(const VoiceReplyContainer2&) const = default;
};

struct VoiceReplyContainer {
    VoiceReplyContainer2 voice_reply_container_view_model;

    [[nodiscard]] static std::expected<VoiceReplyContainer, ReadError> deserialize(JsonValue value);
    bool operator==(const VoiceReplyContainer&) const = default;
};

struct CommentSurfaceEntityPayload {
    std::optional<VoiceReplyContainer> voice_reply_container_view_model;

    [[nodiscard]] static std::expected<CommentSurfaceEntityPayload, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentSurfaceEntityPayload&) const = default;
};

// One entity payload, keyed by its kind; a payload of any other kind reads as `Other`
// without its value being looked at.
struct Payload {
    struct EngagementToolbarStateEntityPayload {
        HeartState heart_state = HeartState::ToolbarHeartStateUnhearted;

        [[nodiscard]] static std::expected<EngagementToolbarStateEntityPayload, ReadError> deserialize(
            JsonValue value);
        bool operator==(const EngagementToolbarStateEntityPayload&) const = default;
    };
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<CommentEntityPayload, CommentSurfaceEntityPayload, EngagementToolbarStateEntityPayload,
        Other>
        value;

    [[nodiscard]] static std::expected<Payload, ReadError> deserialize(JsonValue value);
    bool operator==(const Payload&) const = default;
};

} // namespace skimmer::client::response::video_details

namespace skimmer::client::response {

template<> struct JsonRead<video_details::HeartState> {
    [[nodiscard]] static std::expected<video_details::HeartState, ReadError> read(JsonValue value);
};

} // namespace skimmer::client::response
