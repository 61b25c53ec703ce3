#pragma once

#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/parts/framework_updates.hpp"
#include "skimmer/client/response/parts/icon.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"
#include "skimmer/client/response/video_details/comment_payload.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One page of a video's comments, in both generations: old-style comment renderers that
// carry their own data, and comment view models whose data come as entity payloads.
namespace skimmer::client::response::video_details {

enum class CommentPriority : std::uint8_t { RenderingPriorityUnknown, RenderingPriorityPinnedComment };

struct CreatorHeartRenderer {
    bool is_hearted = false;

    [[nodiscard]] static std::expected<CreatorHeartRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const CreatorHeartRenderer&) const = default;
};

struct CreatorHeart {
    CreatorHeartRenderer creator_heart_renderer;

    [[nodiscard]] static std::expected<CreatorHeart, ReadError> deserialize(JsonValue value);
    bool operator==(const CreatorHeart&) const = default;
};

struct CommentActionButtonsRenderer {
    std::optional<CreatorHeart> creator_heart;

    [[nodiscard]] static std::expected<CommentActionButtonsRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentActionButtonsRenderer&) const = default;
};

struct CommentActionButtons {
    CommentActionButtonsRenderer comment_action_buttons_renderer;

    [[nodiscard]] static std::expected<CommentActionButtons, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentActionButtons&) const = default;
};

// An author badge; an icon it does not know fails it.
struct AuthorCommentBadgeRenderer {
    Icon icon;

    [[nodiscard]] static std::expected<AuthorCommentBadgeRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const AuthorCommentBadgeRenderer&) const = default;
};

struct AuthorCommentBadge {
    AuthorCommentBadgeRenderer author_comment_badge_renderer;

    [[nodiscard]] static std::expected<AuthorCommentBadge, ReadError> deserialize(JsonValue value);
    bool operator==(const AuthorCommentBadge&) const = default;
};

// An old-style comment with its own data. The author's name and link are absent when they
// do not read; every other field is strict.
struct CommentRenderer {
    std::optional<std::string> author_text;
    Thumbnails author_thumbnail;
    std::optional<url_endpoint::BrowseEndpointWrap> author_endpoint;
    client::response::text::TextComponents content_text;
    // As the service writes it.
    std::string published_time_text;
    std::string comment_id;
    bool author_is_channel_owner = false;
    std::optional<AuthorCommentBadge> author_comment_badge;
    std::uint64_t reply_count = 0;
    // The like count as the service writes it.
    std::optional<std::string> vote_count;
    CommentActionButtons action_buttons;

    [[nodiscard]] static std::expected<CommentRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentRenderer&) const = default;
};

// A new-style comment: its id and the entity keys of its content, surface and toolbar
// payloads.
struct CommentViewModel {
    std::string comment_id;
    std::string comment_key;
    std::string comment_surface_key;
    std::string toolbar_state_key;

    [[nodiscard]] static std::expected<CommentViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentViewModel&) const = default;
};

struct Comment {
    CommentRenderer comment_renderer;

    [[nodiscard]] static std::expected<Comment, ReadError> deserialize(JsonValue value);
    bool operator==(const Comment&) const = default;
};

struct CommentViewModelWrap {
    CommentViewModel comment_view_model;

    [[nodiscard]] static std::expected<CommentViewModelWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentViewModelWrap&) const = default;
};

struct CommentListItem;

// The replies of a thread; items that do not read are dropped.
struct RepliesRenderer {
    std::vector<CommentListItem> contents;

    [[nodiscard]] static std::expected<RepliesRenderer, ReadError> deserialize(JsonValue value);
    friend bool operator==(const RepliesRenderer&, const RepliesRenderer&);
};

struct Replies {
    RepliesRenderer comment_replies_renderer;

    [[nodiscard]] static std::expected<Replies, ReadError> deserialize(JsonValue value);
    bool operator==(const Replies&) const = default;
};

// A thread: either generation of comment (or both), its replies and whether it is pinned.
// Every field may be missing.
struct CommentThreadRenderer {
    std::optional<Comment> comment;
    std::optional<CommentViewModelWrap> comment_view_model;
    std::optional<Replies> replies;
    // Any value it does not know reads as the unknown priority.
    CommentPriority rendering_priority = CommentPriority::RenderingPriorityUnknown;

    [[nodiscard]] static std::expected<CommentThreadRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentThreadRenderer&) const = default;
};

struct ContinuationButtonRenderer {
    ContinuationEndpoint command;

    [[nodiscard]] static std::expected<ContinuationButtonRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationButtonRenderer&) const = default;
};

struct ContinuationButton {
    ContinuationButtonRenderer button_renderer;

    [[nodiscard]] static std::expected<ContinuationButton, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationButton&) const = default;
};

// The token, or the button, that loads the next page of comments or replies: an object
// with "continuationEndpoint" is tried first, then one with "button".
struct ContinuationItemVariants {
    struct Endpoint {
        ContinuationEndpoint continuation_endpoint;
        bool operator==(const Endpoint&) const = default;
    };
    struct Button {
        ContinuationButton button;
        bool operator==(const Button&) const = default;
    };

    std::variant<Endpoint, Button> value;

    [[nodiscard]] static std::expected<ContinuationItemVariants, ReadError> deserialize(JsonValue value);
    bool operator==(const ContinuationItemVariants&) const = default;
};

struct CommentsHeaderRenderer {
    std::optional<std::string> count_text;

    [[nodiscard]] static std::expected<CommentsHeaderRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentsHeaderRenderer&) const = default;
};

// One item of a comment list, keyed by its renderer; a key it does not know fails it.
struct CommentListItem {
    std::variant<CommentThreadRenderer, CommentRenderer, CommentViewModel, ContinuationItemVariants,
        CommentsHeaderRenderer>
        value;

    [[nodiscard]] static std::expected<CommentListItem, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentListItem&) const = default;
};

struct AppendComments {
    LenientList<CommentListItem> continuation_items;

    [[nodiscard]] static std::expected<AppendComments, ReadError> deserialize(JsonValue value);
    bool operator==(const AppendComments&) const = default;
};

// One continuation action, under "appendContinuationItemsAction" or
// "reloadContinuationItemsCommand".
struct CommentsContItem {
    AppendComments append_continuation_items_action;

    [[nodiscard]] static std::expected<CommentsContItem, ReadError> deserialize(JsonValue value);
    bool operator==(const CommentsContItem&) const = default;
};

// A comments page: its continuation actions and the entity payloads of its new-style
// comments by entity key.
struct VideoComments {
    LenientList<CommentsContItem> on_response_received_endpoints;
    std::optional<FrameworkUpdates<Payload>> framework_updates;

    [[nodiscard]] static std::expected<VideoComments, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<VideoComments, ReadError> deserialize(std::string_view body);
    bool operator==(const VideoComments&) const = default;
};

} // namespace skimmer::client::response::video_details

namespace skimmer::client::response {

template<> struct JsonRead<video_details::CommentPriority> {
    [[nodiscard]] static std::expected<video_details::CommentPriority, ReadError> read(JsonValue value);
};

} // namespace skimmer::client::response
