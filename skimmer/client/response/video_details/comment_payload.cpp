/*
 * Reads the entity payloads of new-style comments from JSON, each type through a field layout held
 * as a static constexpr constant and reused on every call. Payload::deserialize is the entry
 * point: the payload's key selects the CommentEntityPayload, CommentSurfaceEntityPayload or
 * EngagementToolbarStateEntityPayload reader. Those readers in turn reach the nested records down
 * to properties, author, toolbar and the voice reply containers. The readers keep no state beyond
 * their constant layouts, so their calls need no order.
 */
#include "skimmer/client/response/video_details/comment_payload.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"

namespace skimmer::client::response {

std::expected<video_details::HeartState, ReadError> JsonRead<video_details::HeartState>::read(JsonValue value)
{
    using video_details::HeartState;
    // Each listed service string maps to one HeartState enumerator; as a static constexpr local,
    // the table exists once, not per read.
    static constexpr auto layout = value_enum<HeartState>(
        EnumName<HeartState> {"TOOLBAR_HEART_STATE_UNHEARTED", HeartState::ToolbarHeartStateUnhearted},
        EnumName<HeartState> {"TOOLBAR_HEART_STATE_HEARTED", HeartState::ToolbarHeartStateHearted});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::video_details {

using client::response::text::AttributedText;

std::expected<CommentProperties, ReadError> CommentProperties::deserialize(JsonValue value)
{
    // The content goes through AttributedText::deserialize_as into the stored TextComponents; both
    // keys are required, so a properties object missing either one fails here.
    static constexpr auto layout = record_layout<CommentProperties>("CommentProperties",
        required_field<&CommentProperties::content, AttributedText::deserialize_as>("content"),
        required_field<&CommentProperties::published_time>("publishedTime"));
    return layout.read(value);
}

std::expected<CommentAuthor, ReadError> CommentAuthor::deserialize(JsonValue value)
{
    // Only channelId and displayName must be present; the three flags keep their false default
    // when absent, so {"channelId":"x","displayName":"y","isArtist":true} reads with only
    // is_artist set.
    static constexpr auto layout = record_layout<CommentAuthor>("CommentAuthor",
        required_field<&CommentAuthor::channel_id>("channelId"),
        required_field<&CommentAuthor::display_name>("displayName"),
        default_field<&CommentAuthor::is_verified>("isVerified"),
        default_field<&CommentAuthor::is_artist>("isArtist"),
        default_field<&CommentAuthor::is_creator>("isCreator"));
    return layout.read(value);
}

std::expected<CommentToolbar, ReadError> CommentToolbar::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CommentToolbar>("CommentToolbar",
        required_field<&CommentToolbar::like_count_notliked>("likeCountNotliked"),
        required_field<&CommentToolbar::reply_count>("replyCount"));
    return layout.read(value);
}

std::expected<CommentEntityPayload, ReadError> CommentEntityPayload::deserialize(JsonValue value)
{
    // Properties and toolbar are strict, so either one failing fails the payload. An author object
    // lacking channelId leaves author empty rather than failing it, and a missing avatar leaves a
    // default ImageView.
    static constexpr auto layout = record_layout<CommentEntityPayload>("CommentEntityPayload",
        required_field<&CommentEntityPayload::properties>("properties"),
        default_on_error_field<&CommentEntityPayload::author>("author"),
        required_field<&CommentEntityPayload::toolbar>("toolbar"),
        default_field<&CommentEntityPayload::avatar>("avatar"));
    return layout.read(value);
}

std::expected<VoiceReplyContainer2, ReadError> VoiceReplyContainer2::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VoiceReplyContainer2>("VoiceReplyContainer2",
        required_field<&VoiceReplyContainer2::transcript_text, AttributedText::deserialize_as>(
            "transcriptText"));
    return layout.read(value);
}

std::expected<VoiceReplyContainer, ReadError> VoiceReplyContainer::deserialize(JsonValue value)
{
    // Two levels share one key: the surface's voiceReplyContainerViewModel holds another
    // voiceReplyContainerViewModel, whose transcriptText is required.
    static constexpr auto layout = record_layout<VoiceReplyContainer>("VoiceReplyContainer",
        required_field<&VoiceReplyContainer::voice_reply_container_view_model>(
            "voiceReplyContainerViewModel"));
    return layout.read(value);
}

std::expected<CommentSurfaceEntityPayload, ReadError> CommentSurfaceEntityPayload::deserialize(
    JsonValue value)
{
    // The only field is optional, so an empty object reads as a surface with no voice reply.
    static constexpr auto layout = record_layout<CommentSurfaceEntityPayload>("CommentSurfaceEntityPayload",
        optional_field<&CommentSurfaceEntityPayload::voice_reply_container_view_model>(
            "voiceReplyContainerViewModel"));
    return layout.read(value);
}

std::expected<Payload::EngagementToolbarStateEntityPayload, ReadError>
Payload::EngagementToolbarStateEntityPayload::deserialize(JsonValue value)
{
    static constexpr auto layout
        = variant_layout<EngagementToolbarStateEntityPayload>("Payload::EngagementToolbarStateEntityPayload",
            required_field<&EngagementToolbarStateEntityPayload::heart_state>("heartState"));
    return layout.read(value);
}

namespace {

// A plain function so the constant layout below can hold its address; the catch-all calls it to
// build Other.
Payload other_payload()
{
    return {Payload::Other {}};
}

} // namespace

std::expected<Payload, ReadError> Payload::deserialize(JsonValue value)
{
    // Each of the three keys selects its variant, and any other key goes to other_payload, so a
    // newly added payload kind reads as Other instead of failing the page.
    static constexpr auto layout = keyed_enum_with_catch_all<Payload>(&other_payload,
        keyed_variant<Payload, CommentEntityPayload>("commentEntityPayload"),
        keyed_variant<Payload, CommentSurfaceEntityPayload>("commentSurfaceEntityPayload"),
        keyed_variant<Payload, EngagementToolbarStateEntityPayload>("engagementToolbarStateEntityPayload"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_details
