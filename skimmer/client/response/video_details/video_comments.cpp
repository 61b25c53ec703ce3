/*
 * Reads one page of a video's comments. The string overload passes the body to read_response. The
 * JsonValue reader takes the continuation actions and, when present, the framework updates whose
 * Payload entries hold the data of new-style comments. Each action carries CommentListItem values,
 * each of which picks its variant by key: threads, old-style renderers, view model keys,
 * continuation tokens or buttons, and a count header. Threads hold replies that are again
 * CommentListItem lists, so the readers recurse. Every reader keeps its layout as one static
 * constant and holds no other state.
 */
#include "skimmer/client/response/video_details/video_comments.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response {

std::expected<video_details::CommentPriority, ReadError> JsonRead<video_details::CommentPriority>::read(
    JsonValue value)
{
    using video_details::CommentPriority;
    // These two service strings map to CommentPriority; CommentThreadRenderer wraps this reader so
    // that rejected values become the unknown priority.
    static constexpr auto layout = value_enum<CommentPriority>(
        EnumName<CommentPriority> {"RENDERING_PRIORITY_UNKNOWN", CommentPriority::RenderingPriorityUnknown},
        EnumName<CommentPriority> {
            "RENDERING_PRIORITY_PINNED_COMMENT", CommentPriority::RenderingPriorityPinnedComment});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::video_details {

using client::response::text::plain_text;

std::expected<CreatorHeartRenderer, ReadError> CreatorHeartRenderer::deserialize(JsonValue value)
{
    // isHearted is required even though the field defaults to false, so a heart renderer without
    // it fails.
    static constexpr auto layout = record_layout<CreatorHeartRenderer>(
        "CreatorHeartRenderer", required_field<&CreatorHeartRenderer::is_hearted>("isHearted"));
    return layout.read(value);
}

std::expected<CreatorHeart, ReadError> CreatorHeart::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CreatorHeart>(
        "CreatorHeart", required_field<&CreatorHeart::creator_heart_renderer>("creatorHeartRenderer"));
    return layout.read(value);
}

std::expected<CommentActionButtonsRenderer, ReadError> CommentActionButtonsRenderer::deserialize(
    JsonValue value)
{
    // creatorHeart is optional, so action buttons without a heart read with creator_heart empty.
    static constexpr auto layout = record_layout<CommentActionButtonsRenderer>("CommentActionButtonsRenderer",
        optional_field<&CommentActionButtonsRenderer::creator_heart>("creatorHeart"));
    return layout.read(value);
}

std::expected<CommentActionButtons, ReadError> CommentActionButtons::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CommentActionButtons>("CommentActionButtons",
        required_field<&CommentActionButtons::comment_action_buttons_renderer>(
            "commentActionButtonsRenderer"));
    return layout.read(value);
}

std::expected<AuthorCommentBadgeRenderer, ReadError> AuthorCommentBadgeRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AuthorCommentBadgeRenderer>(
        "AuthorCommentBadgeRenderer", required_field<&AuthorCommentBadgeRenderer::icon>("icon"));
    return layout.read(value);
}

std::expected<AuthorCommentBadge, ReadError> AuthorCommentBadge::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AuthorCommentBadge>("AuthorCommentBadge",
        required_field<&AuthorCommentBadge::author_comment_badge_renderer>("authorCommentBadgeRenderer"));
    return layout.read(value);
}

std::expected<CommentRenderer, ReadError> CommentRenderer::deserialize(JsonValue value)
{
    using C = CommentRenderer;
    // A bad authorText or authorEndpoint leaves that field empty, but a missing commentId fails
    // the renderer, and inside a replies list that item is then dropped. replyCount falls back to
    // 0 and authorThumbnail to a default Thumbnails when the key is missing. contentText goes
    // through rich_text and keeps its components, while authorText, publishedTimeText and
    // voteCount become strings through plain_text.
    static constexpr auto layout = record_layout<C>("CommentRenderer",
        default_on_error_field<&C::author_text, plain_text>("authorText"),
        default_field<&C::author_thumbnail>("authorThumbnail"),
        default_on_error_field<&C::author_endpoint>("authorEndpoint"),
        required_field<&C::content_text, client::response::text::rich_text>("contentText"),
        required_field<&C::published_time_text, plain_text>("publishedTimeText"),
        required_field<&C::comment_id>("commentId"),
        required_field<&C::author_is_channel_owner>("authorIsChannelOwner"),
        optional_field<&C::author_comment_badge>("authorCommentBadge"),
        default_field<&C::reply_count>("replyCount"), optional_field<&C::vote_count, plain_text>("voteCount"),
        required_field<&C::action_buttons>("actionButtons"));
    return layout.read(value);
}

std::expected<CommentViewModel, ReadError> CommentViewModel::deserialize(JsonValue value)
{
    // All four keys are required. commentKey, commentSurfaceKey and toolbarStateKey are entity
    // keys into the page's framework updates, which this reader does not resolve.
    static constexpr auto layout = record_layout<CommentViewModel>("CommentViewModel",
        required_field<&CommentViewModel::comment_id>("commentId"),
        required_field<&CommentViewModel::comment_key>("commentKey"),
        required_field<&CommentViewModel::comment_surface_key>("commentSurfaceKey"),
        required_field<&CommentViewModel::toolbar_state_key>("toolbarStateKey"));
    return layout.read(value);
}

std::expected<Comment, ReadError> Comment::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<Comment>("Comment", required_field<&Comment::comment_renderer>("commentRenderer"));
    return layout.read(value);
}

std::expected<CommentViewModelWrap, ReadError> CommentViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CommentViewModelWrap>("CommentViewModelWrap",
        required_field<&CommentViewModelWrap::comment_view_model>("commentViewModel"));
    return layout.read(value);
}

std::expected<RepliesRenderer, ReadError> RepliesRenderer::deserialize(JsonValue value)
{
    // contents reuses CommentListItem, so a reply may be any list item, even another thread.
    // silent_list drops failing items, for example a reply under an unknown renderer key.
    static constexpr auto layout = record_layout<RepliesRenderer>("RepliesRenderer",
        required_field<&RepliesRenderer::contents, silent_list<CommentListItem>>("contents"));
    return layout.read(value);
}

// Compares the one member by hand, so a member added to RepliesRenderer must be added here too, or
// equality will ignore it.
bool operator==(const RepliesRenderer& a, const RepliesRenderer& b)
{
    return a.contents == b.contents;
}

std::expected<Replies, ReadError> Replies::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Replies>(
        "Replies", required_field<&Replies::comment_replies_renderer>("commentRepliesRenderer"));
    return layout.read(value);
}

std::expected<CommentThreadRenderer, ReadError> CommentThreadRenderer::deserialize(JsonValue value)
{
    // No field is required, so {} reads as a thread with no comment, no replies and unknown
    // priority. "RENDERING_PRIORITY_PINNED_COMMENT" gives PinnedComment, and any value the enum
    // reader rejects falls back to unknown instead of failing the thread.
    static constexpr auto layout = variant_layout<CommentThreadRenderer>(
        "CommentListItem::CommentThreadRenderer", optional_field<&CommentThreadRenderer::comment>("comment"),
        optional_field<&CommentThreadRenderer::comment_view_model>("commentViewModel"),
        default_field<&CommentThreadRenderer::replies>("replies"),
        default_on_error_field<&CommentThreadRenderer::rendering_priority>("renderingPriority"));
    return layout.read(value);
}

std::expected<ContinuationButtonRenderer, ReadError> ContinuationButtonRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ContinuationButtonRenderer>(
        "ContinuationButtonRenderer", required_field<&ContinuationButtonRenderer::command>("command"));
    return layout.read(value);
}

std::expected<ContinuationButton, ReadError> ContinuationButton::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ContinuationButton>(
        "ContinuationButton", required_field<&ContinuationButton::button_renderer>("buttonRenderer"));
    return layout.read(value);
}

namespace {

using Variants = ContinuationItemVariants;

// form_layout describes one shape of the untagged union; this shape requires continuationEndpoint,
// and the next requires button.
std::expected<Variants::Endpoint, ReadError> read_endpoint_form(JsonValue value)
{
    static constexpr auto layout = form_layout<Variants::Endpoint>("ContinuationItemVariants::Endpoint",
        required_field<&Variants::Endpoint::continuation_endpoint>("continuationEndpoint"));
    return layout.read(value);
}

std::expected<Variants::Button, ReadError> read_button_form(JsonValue value)
{
    static constexpr auto layout = form_layout<Variants::Button>(
        "ContinuationItemVariants::Button", required_field<&Variants::Button::button>("button"));
    return layout.read(value);
}

} // namespace

std::expected<ContinuationItemVariants, ReadError> ContinuationItemVariants::deserialize(JsonValue value)
{
    // read_untagged tries the form readers in the listed order, so swapping them changes which
    // form an object carrying both keys gets.
    return read_untagged<ContinuationItemVariants, read_endpoint_form, read_button_form>(
        value, "ContinuationItemVariants");
}

std::expected<CommentsHeaderRenderer, ReadError> CommentsHeaderRenderer::deserialize(JsonValue value)
{
    // countText is optional, so a header without a count reads with count_text empty.
    static constexpr auto layout
        = variant_layout<CommentsHeaderRenderer>("CommentListItem::CommentsHeaderRenderer",
            optional_field<&CommentsHeaderRenderer::count_text, plain_text>("countText"));
    return layout.read(value);
}

std::expected<CommentListItem, ReadError> CommentListItem::deserialize(JsonValue value)
{
    using I = CommentListItem;
    // Unlike Payload, this has no catch-all, so an item under an unlisted key fails.
    // "continuationItemRenderer" selects the untagged ContinuationItemVariants, which then chooses
    // between endpoint and button.
    static constexpr auto layout
        = keyed_enum<I>(keyed_variant<I, CommentThreadRenderer>("commentThreadRenderer"),
            keyed_variant<I, CommentRenderer>("commentRenderer"),
            keyed_variant<I, CommentViewModel>("commentViewModel"),
            keyed_variant<I, ContinuationItemVariants>("continuationItemRenderer"),
            keyed_variant<I, CommentsHeaderRenderer>("commentsHeaderRenderer"));
    return layout.read(value);
}

std::expected<AppendComments, ReadError> AppendComments::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AppendComments>(
        "AppendComments", required_field<&AppendComments::continuation_items>("continuationItems"));
    return layout.read(value);
}

std::expected<CommentsContItem, ReadError> CommentsContItem::deserialize(JsonValue value)
{
    // Through the alias, a reloadContinuationItemsCommand object fills the same member, so callers
    // see one AppendComments whichever key the page used.
    static constexpr auto layout = record_layout<CommentsContItem>("CommentsContItem",
        required_field<&CommentsContItem::append_continuation_items_action>("appendContinuationItemsAction")
            .alias("reloadContinuationItemsCommand"));
    return layout.read(value);
}

std::expected<VideoComments, ReadError> VideoComments::deserialize(JsonValue value)
{
    // onResponseReceivedEndpoints is required; a page without frameworkUpdates reads with
    // framework_updates empty.
    static constexpr auto layout = record_layout<VideoComments>("VideoComments",
        required_field<&VideoComments::on_response_received_endpoints>("onResponseReceivedEndpoints"),
        optional_field<&VideoComments::framework_updates>("frameworkUpdates"));
    return layout.read(value);
}

std::expected<VideoComments, ReadError> VideoComments::deserialize(std::string_view body)
{
    // read_response parses the whole body and reads the result as VideoComments.
    return read_response<VideoComments>(body);
}

} // namespace skimmer::client::response::video_details
