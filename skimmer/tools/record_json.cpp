/*
 * Converts the client's parsed response records into ordered JSON trees that the tools can print.
 * Each record type gets a to_json overload in its own namespace, which the library finds by
 * argument-dependent lookup when a member is assigned into a Json value. RECORD_JSON writes one
 * key per listed member, EMPTY_JSON writes an empty object, and NLOHMANN_JSON_SERIALIZE_ENUM turns
 * enumerators into fixed strings. Records that wrap a std::variant go through variant_json, which
 * prints an object whose single key names the active alternative. The six record_json functions at
 * the end are the entry points, and each one starts the whole conversion from a top-level response
 * record.
 */
#include "skimmer/tools/record_json.hpp"

#include <array>
#include <map>
#include <optional>
#include <variant>
#include <vector>

using Json = nlohmann::ordered_json;

namespace nlohmann {

// Lets the library write any std::optional member. An engaged optional becomes whatever its value
// converts to, and an empty one becomes JSON null. Because RECORD_JSON always assigns every listed
// key, an absent field still appears with the value null rather than vanishing from its object.
template<class T> struct adl_serializer<std::optional<T>> {
    template<class BasicJson> static void to_json(BasicJson& json, const std::optional<T>& value)
    {
        if (value) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
};

// A converted text is printed as its plain string.
template<> struct adl_serializer<skimmer::client::response::text::TextComponents> {
    // Joins the text member of each component, in order, into one string. For components with
    // texts "12" and " views" the result is "12 views". An empty list gives an empty string.
    template<class BasicJson>
    static void to_json(BasicJson& json, const skimmer::client::response::text::TextComponents& components)
    {
        std::string text;
        for (const auto& component : components) {
            text += component.text;
        }
        json = text;
    }
};

} // namespace nlohmann

// to_json of a record from its member names.
#define RECORD_JSON(Type, ...)                                                                               \
    [[maybe_unused]] void to_json(Json& nlohmann_json_j, const Type& nlohmann_json_t)                        \
    {                                                                                                        \
        nlohmann_json_j = Json::object();                                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                             \
    }

// Defines to_json for a type that has nothing to print. A variant holding such an alternative
// therefore prints as its name mapped to an empty object, for example {"other": {}}.
#define EMPTY_JSON(Type)                                                                                     \
    [[maybe_unused]] void to_json(Json& json, const Type&)                                                   \
    {                                                                                                        \
        json = Json::object();                                                                               \
    }

namespace {

// An enumeration as an object whose one key names the variant.
template<class... T, std::size_t N>
void variant_json(Json& json, const std::variant<T...>& value, const std::array<const char*, N>& names)
{
    // Stops the build when the names array and the variant's alternatives differ in count, because
    // a name is picked by alternative index. Only the count is checked, so the array must list
    // names in the variant's declaration order by hand.
    static_assert(sizeof...(T) == N);
    // Resets json to an empty object first, so nothing the caller left in it survives next to the
    // alternative's key.
    json = Json::object();
    // The active alternative goes through its own to_json and is stored under the name at its
    // index. A MetadataPart holding its alternative at index 1 prints as {"avatar_stack": ...}. A
    // valueless variant makes std::visit throw std::bad_variant_access.
    std::visit([&](const auto& variant) { json[names[value.index()]] = variant; }, value);
}

} // namespace

namespace skimmer::client::response::text {

// Handles a single component found outside a TextComponents list, printing only its text.
void to_json(Json& json, const TextComponent& component)
{
    json = component.text;
}

} // namespace skimmer::client::response::text

namespace skimmer::client::response {

// Puts the parsed items and the warnings collected for this list side by side, under the keys
// items and warnings, in that order.
template<class T> void to_json(Json& json, const LenientList<T>& list)
{
    json = Json::object();
    json["items"] = list.items;
    json["warnings"] = list.warnings;
}

template<class T> void to_json(Json& json, const FrameworkUpdateMutations<T>& mutations)
{
    // Sorted by key, so that the output does not depend on the map's order.
    std::map<std::string, const T*> sorted;
    for (const auto& [key, payload] : mutations.items) {
        // Stores pointers rather than copies of the payloads. They stay valid for the whole call
        // because mutations is borrowed for its duration. emplace keeps the first entry if two
        // keys compare equal.
        sorted.emplace(key, &payload);
    }
    json = Json::object();
    // ordered_json keeps object keys in a vector-based container, so adding another key to json
    // could move items and leave this reference dangling. That is why warnings is added only after
    // the loop has finished.
    Json& items = json["items"] = Json::object();
    for (const auto& [key, payload] : sorted) {
        items[key] = *payload;
    }
    json["warnings"] = mutations.warnings;
}

// Makes the indirection invisible in the output, since the pointed-to record is printed in place
// of the wrapper.
template<class T> void to_json(Json& json, const Indirect<T>& value)
{
    json = *value;
}

// These wrappers are templates over their content type, which RECORD_JSON cannot define because it
// only defines plain functions. Each one therefore writes its single member by hand under the same
// snake_case key the macro would use.
template<class T> void to_json(Json& json, const ContentsRenderer<T>& value)
{
    json = Json::object();
    json["contents"] = value.contents;
}

template<class T> void to_json(Json& json, const ContentRenderer<T>& value)
{
    json = Json::object();
    json["content"] = value.content;
}

template<class T> void to_json(Json& json, const Tab<T>& value)
{
    json = Json::object();
    json["tab_renderer"] = value.tab_renderer;
}

template<class T> void to_json(Json& json, const SectionList<T>& value)
{
    json = Json::object();
    json["section_list_renderer"] = value.section_list_renderer;
}

template<class T> void to_json(Json& json, const TwoColumnBrowseResults<T>& value)
{
    json = Json::object();
    json["two_column_browse_results_renderer"] = value.two_column_browse_results_renderer;
}

template<class T> void to_json(Json& json, const PageHeaderRendererContent<T>& value)
{
    json = Json::object();
    json["page_header_view_model"] = value.page_header_view_model;
}

template<class T> void to_json(Json& json, const ContentsRendererLogged<T>& value)
{
    json = Json::object();
    json["contents"] = value.contents;
}

template<class T> void to_json(Json& json, const EntityBatchUpdate<T>& value)
{
    json = Json::object();
    json["mutations"] = value.mutations;
}

template<class T> void to_json(Json& json, const FrameworkUpdates<T>& value)
{
    json = Json::object();
    json["entity_batch_update"] = value.entity_batch_update;
}

// These overloads are declared before the RECORD_JSON list, because their variant-based bodies
// only come after it. Records in the list that hold these types can then find them.
void to_json(Json& json, const ContentImage& value);
void to_json(Json& json, const MetadataPart& value);
void to_json(Json& json, const ContinuationEndpoint& value);

// Each enumerator is printed as the string paired with it here. By the library's rule, an
// enumerator missing from such a list is printed as that list's first string, so an unlisted
// IconType value prints as CHECK.
NLOHMANN_JSON_SERIALIZE_ENUM(
    IconName, {{IconName::CheckCircleFilled, "CHECK_CIRCLE_FILLED"}, {IconName::AudioBadge, "AUDIO_BADGE"}})
NLOHMANN_JSON_SERIALIZE_ENUM(IconType,
    {{IconType::Check, "CHECK"}, {IconType::OfficialArtistBadge, "OFFICIAL_ARTIST_BADGE"},
        {IconType::Like, "LIKE"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ChannelBadgeStyle,
    {{ChannelBadgeStyle::BadgeStyleTypeVerified, "BADGE_STYLE_TYPE_VERIFIED"},
        {ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist, "BADGE_STYLE_TYPE_VERIFIED_ARTIST"}})

RECORD_JSON(ClientResource, image_name)
RECORD_JSON(AttachmentRunElementImageSource, client_resource)
RECORD_JSON(AttachmentRunElementImage, sources)
RECORD_JSON(AttachmentRunElementImageType, image)
RECORD_JSON(AttachmentRunElementType, image_type)
RECORD_JSON(AttachmentRunElement, type)
RECORD_JSON(AttachmentRun, element)
RECORD_JSON(Thumbnail, url, width, height)
RECORD_JSON(Thumbnails, thumbnails)
RECORD_JSON(ThumbnailsWrap, thumbnail)
RECORD_JSON(ImageView, image)
RECORD_JSON(AvatarViewModel, avatar_view_model)
RECORD_JSON(TextBox, text)
RECORD_JSON(TextComponentBox, text)
RECORD_JSON(Alert, alert_renderer)
RECORD_JSON(ThumbnailBadges, thumbnail_badge_view_model)
RECORD_JSON(ThumbnailOverlayBadgeViewModel, thumbnail_badges)
RECORD_JSON(ImageViewOverlay, thumbnail_overlay_badge_view_model)
RECORD_JSON(ImageViewOl, image, overlays)
RECORD_JSON(ThumbnailViewModelWrap, thumbnail_view_model)
RECORD_JSON(CollectionThumbnailViewModel, primary_thumbnail)
RECORD_JSON(Icon, icon_type)
RECORD_JSON(ChannelBadgeRenderer, style)
RECORD_JSON(ChannelBadge, metadata_badge_renderer)
RECORD_JSON(ResponseContext, visitor_data)
RECORD_JSON(AvatarStack, avatar_stack_view_model)
RECORD_JSON(PhMetadataRow, metadata_parts)
RECORD_JSON(PhMetadataView2, metadata_rows)
RECORD_JSON(PhMetadataView, content_metadata_view_model)
RECORD_JSON(ContinuationCommand, token)
RECORD_JSON(ContinuationCommandWrap, continuation_command)
RECORD_JSON(CommandExecutorCommand, commands)
RECORD_JSON(CommandExecutorCommandWrap, command_executor_command)
RECORD_JSON(ContinuationItemRenderer, continuation_endpoint)
RECORD_JSON(MusicContinuationDataInner, continuation)
RECORD_JSON(MusicContinuationData, next_continuation_data)
EMPTY_JSON(Empty)

void to_json(Json& json, const ContentImage& value)
{
    // A ContentImage prints as {"thumbnail_view_model": ...} or
    // {"collection_thumbnail_view_model": ...}, depending on whether it holds alternative 0 or 1.
    variant_json(json, value.value, std::array {"thumbnail_view_model", "collection_thumbnail_view_model"});
}

void to_json(Json& json, const MetadataPart& value)
{
    // A metadata part prints as either plain text or an avatar stack under its key, so a row of
    // mixed parts keeps each part's kind visible.
    variant_json(json, value.value, std::array {"text", "avatar_stack"});
}

void to_json(Json& json, const ContinuationEndpoint& value)
{
    // The two names match a two-alternative variant. Index 0 prints the continuation command
    // record, which carries the token, and index 1 prints the command executor record with its
    // command list.
    variant_json(json, value.value, std::array {"continuation_command", "command_executor_command"});
}

} // namespace skimmer::client::response

namespace skimmer::client::response::url_endpoint {

// PageType gives its Unknown enumerator its own string, so that value prints as Unknown. Only
// enumerators absent from a list fall back to the first string, which is MUSIC_VIDEO_TYPE_OMV for
// video types and ArtistPage for page types.
NLOHMANN_JSON_SERIALIZE_ENUM(MusicVideoType,
    {{MusicVideoType::Omv, "MUSIC_VIDEO_TYPE_OMV"}, {MusicVideoType::Atv, "MUSIC_VIDEO_TYPE_ATV"},
        {MusicVideoType::PodcastEpisode, "MUSIC_VIDEO_TYPE_PODCAST_EPISODE"}})
NLOHMANN_JSON_SERIALIZE_ENUM(PageType,
    {{PageType::ArtistPage, "ArtistPage"}, {PageType::AlbumPage, "AlbumPage"},
        {PageType::ChannelPage, "ChannelPage"}, {PageType::PlaylistPage, "PlaylistPage"},
        {PageType::PodcastShowPage, "PodcastShowPage"},
        {PageType::NonMusicAudioTrackPage, "NonMusicAudioTrackPage"}, {PageType::Unknown, "Unknown"}})

RECORD_JSON(WatchEndpointConfig, music_video_type)
RECORD_JSON(WatchEndpointConfigWrap, watch_endpoint_music_config)
RECORD_JSON(WatchEndpoint, video_id, playlist_id, start_time_seconds, watch_endpoint_music_supported_configs)
RECORD_JSON(BrowseEndpoint, browse_id, params, page_type)
RECORD_JSON(BrowseEndpointWrap, browse_endpoint)
RECORD_JSON(WebCommandMetadata, web_page_type)
RECORD_JSON(CommandMetadata, web_command_metadata)
RECORD_JSON(UrlEndpoint, url)
RECORD_JSON(WatchPlaylistEndpoint, playlist_id)
RECORD_JSON(NavigationEndpoint::Watch, watch_endpoint)
RECORD_JSON(NavigationEndpoint::Browse, browse_endpoint, command_metadata)
RECORD_JSON(NavigationEndpoint::Url, url_endpoint)
RECORD_JSON(NavigationEndpoint::WatchPlaylist, watch_playlist_endpoint)
RECORD_JSON(NavigationEndpoint::CreatePlaylist, create_playlist_endpoint)

void to_json(Json& json, const NavigationEndpoint& value)
{
    // The static_assert in variant_json requires exactly five alternatives here. The alternative
    // at index 1, for example, prints as {"browse": {...}}, with its keys browse_endpoint and
    // command_metadata in that order.
    variant_json(
        json, value.value, std::array {"watch", "browse", "url", "watch_playlist", "create_playlist"});
}

// As with every RECORD_JSON use, only the listed members are written, in the listed order, which
// ordered_json preserves. A member left out of the list never appears in the output.
RECORD_JSON(OnTap, innertube_command)
RECORD_JSON(OnTapWrap, on_tap)

} // namespace skimmer::client::response::url_endpoint

namespace skimmer::client::response::video_item {

// Declared ahead of the records below, so any record holding a YouTubeListItem can be serialized
// before the variant-based definition further down.
void to_json(Json& json, const YouTubeListItem& value);

// LockupContentType also lists Unknown explicitly, so that value prints as Unknown rather than as
// the playlist string at the head of the list.
NLOHMANN_JSON_SERIALIZE_ENUM(LockupContentType,
    {{LockupContentType::PlaylistLockup, "LOCKUP_CONTENT_TYPE_PLAYLIST"},
        {LockupContentType::VideoLockup, "LOCKUP_CONTENT_TYPE_VIDEO"},
        {LockupContentType::Unknown, "Unknown"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TimeOverlayStyle,
    {{TimeOverlayStyle::Default, "DEFAULT"}, {TimeOverlayStyle::Live, "LIVE"},
        {TimeOverlayStyle::Shorts, "SHORTS"}})
NLOHMANN_JSON_SERIALIZE_ENUM(VideoBadgeStyle, {{VideoBadgeStyle::LiveNow, "BADGE_STYLE_TYPE_LIVE_NOW"}})

RECORD_JSON(TimeOverlayRenderer, text, style)
RECORD_JSON(TimeOverlay, thumbnail_overlay_time_status_renderer)
RECORD_JSON(VideoBadgeRenderer, style)
RECORD_JSON(VideoBadge, metadata_badge_renderer)
RECORD_JSON(UpcomingEventData, start_time)
RECORD_JSON(DetailedMetadataSnippet, snippet_text)
RECORD_JSON(ChannelThumbnailWithLinkRenderer, thumbnail)
RECORD_JSON(ChannelThumbnailSupportedRenderers, channel_thumbnail_with_link_renderer)
RECORD_JSON(VideoRenderer, video_id, thumbnail, title, short_byline_text, channel_thumbnail,
    channel_thumbnail_supported_renderers, published_time_text, length_text, view_count_text, owner_badges,
    badges, thumbnail_overlays, description_snippet, detailed_metadata_snippets, upcoming_event_data)
RECORD_JSON(ReelPlayerHeaderRenderer, timestamp_text)
RECORD_JSON(ReelPlayerHeaderRenderers, reel_player_header_renderer)
RECORD_JSON(ReelPlayerOverlayRenderer, reel_player_header_supported_renderers)
RECORD_JSON(ReelPlayerOverlay, reel_player_overlay_renderer)
RECORD_JSON(ReelWatchEndpoint, overlay)
RECORD_JSON(ReelNavigationEndpoint, reel_watch_endpoint)
RECORD_JSON(ReelItemRenderer, video_id, thumbnail, headline, view_count_text, navigation_endpoint)
RECORD_JSON(ShortsOverlayMetadata, primary_text, secondary_text)
RECORD_JSON(ShortsLockupViewModel, entity_id, thumbnail, overlay_metadata)
RECORD_JSON(PlaylistVideoRenderer, video_id, thumbnail, title, short_byline_text, length_seconds, video_info,
    thumbnail_overlays, upcoming_event_data)
RECORD_JSON(PlaylistRenderer, playlist_id, title, thumbnail, thumbnails, video_count, video_count_short_text,
    short_byline_text, owner_badges)
RECORD_JSON(ChannelRenderer, channel_id, title, thumbnail, description_snippet, video_count_text,
    subscriber_count_text, owner_badges)
RECORD_JSON(LockupViewModelMetadataInner, title, metadata)
RECORD_JSON(LockupViewModelMetadata, lockup_metadata_view_model)
RECORD_JSON(LockupViewModel, content_id, content_type, content_image, metadata)
RECORD_JSON(ShowingResultsForRenderer, corrected_query)
RECORD_JSON(RichItemRenderer, content)
RECORD_JSON(ItemSectionRenderer, contents)
RECORD_JSON(ChannelAgeGateRenderer, channel_title, main_text)
EMPTY_JSON(YouTubeListItem::Other)

void to_json(Json& json, const YouTubeListItem& value)
{
    // There are thirteen names, one per alternative by index. The last one, Other, carries no data
    // and prints as {"other": {}} while still keeping its place in a contents list. Adding an
    // alternative to the variant without adding a name here stops the build at the static_assert.
    variant_json(json, value.value,
        std::array {"video_renderer", "reel_item_renderer", "shorts_lockup_view_model",
            "playlist_video_renderer", "playlist_renderer", "channel_renderer", "lockup_view_model",
            "continuation_item_renderer", "showing_results_for_renderer", "rich_item_renderer",
            "item_section_renderer", "channel_age_gate_renderer", "other"});
}

// The list and its wrapper nest the item variant, so an item shows up as contents, then its one
// alternative key, then that record's fields.
RECORD_JSON(YouTubeListRenderer, contents)
RECORD_JSON(YouTubeListRendererWrap, section_list_renderer)

} // namespace skimmer::client::response::video_item

namespace skimmer::client::response::search {

// These three records nest in order. A Search therefore prints its item tree under contents, then
// two_column_search_results_renderer, then primary_contents, next to estimated_results and
// response_context.
RECORD_JSON(TwoColumnSearchResultsRenderer, primary_contents)
RECORD_JSON(Contents, two_column_search_results_renderer)
RECORD_JSON(Search, estimated_results, contents, response_context)

} // namespace skimmer::client::response::search

namespace skimmer::client::response::trends {

// Trending has a single contents member, so its whole output is {"contents": ...}.
RECORD_JSON(Trending, contents)

} // namespace skimmer::client::response::trends

namespace skimmer::client::response::video_details {

// Declared ahead so that the comment records defined below, which may hold list items, can be
// serialized before the variant-based body near the end of this namespace.
void to_json(Json& json, const CommentListItem& value);

// As with the other enum lists, an enumerator missing here would print as the list's first string,
// which is the unhearted or unknown-priority value.
NLOHMANN_JSON_SERIALIZE_ENUM(HeartState,
    {{HeartState::ToolbarHeartStateUnhearted, "TOOLBAR_HEART_STATE_UNHEARTED"},
        {HeartState::ToolbarHeartStateHearted, "TOOLBAR_HEART_STATE_HEARTED"}})
NLOHMANN_JSON_SERIALIZE_ENUM(CommentPriority,
    {{CommentPriority::RenderingPriorityUnknown, "RENDERING_PRIORITY_UNKNOWN"},
        {CommentPriority::RenderingPriorityPinnedComment, "RENDERING_PRIORITY_PINNED_COMMENT"}})

// The sections where the comments of a watch page begin.
RECORD_JSON(CommentsEntryPointHeaderRenderer, comment_count)
RECORD_JSON(ItemSectionCommentCount, comments_entry_point_header_renderer)
RECORD_JSON(ItemSectionComments, continuation_item_renderer)
RECORD_JSON(ItemSection::CommentsEntryPoint, contents)
RECORD_JSON(ItemSection::CommentItemSection, contents)
EMPTY_JSON(ItemSection::None)

void to_json(Json& json, const ItemSection& value)
{
    // A section that is neither kind prints as {"none": {}}, through the empty None alternative.
    variant_json(json, value.value, std::array {"comments_entry_point", "comment_item_section", "none"});
}

// The sort menu records nest from the header down to each menu item's service_endpoint, and each
// level is a single-key object.
RECORD_JSON(CommentItemSectionHeaderMenuItem, service_endpoint)
RECORD_JSON(CommentItemSectionHeaderMenuRenderer, sub_menu_items)
RECORD_JSON(CommentItemSectionHeaderMenu, sort_filter_sub_menu_renderer)
RECORD_JSON(CommentItemSectionHeaderRenderer, menu)
RECORD_JSON(CommentItemSectionHeader, engagement_panel_title_header_renderer)

// The watch page.
RECORD_JSON(ToggleButton, default_icon, accessibility_data)
RECORD_JSON(ToggleButtonWrap, toggle_button_renderer)
RECORD_JSON(ButtonViewModel, accessibility_text)
RECORD_JSON(ButtonViewModelWrap, button_view_model)
RECORD_JSON(ToggleButtonViewModel, default_button_view_model)
RECORD_JSON(ToggleButtonViewModelWrap, toggle_button_view_model)
RECORD_JSON(LikeButtonViewModel, toggle_button_view_model)
RECORD_JSON(LikeButtonViewModelWrap, like_button_view_model)
RECORD_JSON(TopLevelButton::SegmentedLikeDislikeButtonRenderer, like_button)
RECORD_JSON(TopLevelButton::SegmentedLikeDislikeButtonViewModel, like_button_view_model)

void to_json(Json& json, const TopLevelButton& value)
{
    // The printed key tells which of the three like-button shapes was parsed, so the nested fields
    // can be read against the right layout.
    variant_json(json, value.value,
        std::array {"toggle_button_renderer", "segmented_like_dislike_button_renderer",
            "segmented_like_dislike_button_view_model"});
}

// top_level_buttons is printed as whatever its member type converts to. Each entry that is a
// TopLevelButton becomes a one-key object from the overload above.
RECORD_JSON(VideoActionsMenu, top_level_buttons)
RECORD_JSON(VideoActions, menu_renderer)
RECORD_JSON(ViewCountRenderer, view_count, is_live)
RECORD_JSON(ViewCount, video_view_count_renderer)
RECORD_JSON(VideoPrimaryInfoRenderer, title, view_count, video_actions, date_text)
RECORD_JSON(VideoOwnerRenderer, title, thumbnail, subscriber_count_text, badges)
RECORD_JSON(VideoOwner, video_owner_renderer)
RECORD_JSON(MetadataRowRenderer, contents)
RECORD_JSON(MetadataRow, metadata_row_renderer)
RECORD_JSON(MetadataRowContainerRenderer, rows)
RECORD_JSON(MetadataRowContainer, metadata_row_container_renderer)
RECORD_JSON(VideoSecondaryInfoRenderer, owner, description, attributed_description, metadata_row_container)
EMPTY_JSON(VideoResultsItem::Other)

void to_json(Json& json, const VideoResultsItem& value)
{
    // There are four names in alternative order, and the last one, Other, prints as an empty
    // object.
    variant_json(json, value.value,
        std::array {"video_primary_info_renderer", "video_secondary_info_renderer", "item_section_renderer",
            "other"});
}

// RecommendationResults writes results before continuations, and TwoColumnWatchNextResults writes
// results before secondary_results, matching the order listed in each macro.
RECORD_JSON(VideoResults, contents)
RECORD_JSON(VideoResultsWrap, results)
RECORD_JSON(RecommendationResults, results, continuations)
RECORD_JSON(RecommendationResultsWrap, secondary_results)
RECORD_JSON(TwoColumnWatchNextResults, results, secondary_results)
RECORD_JSON(Contents, two_column_watch_next_results)
RECORD_JSON(CurrentVideoWatchEndpoint, video_id)
RECORD_JSON(CurrentVideoEndpoint, watch_endpoint)
RECORD_JSON(MacroMarkersListItemWatchEndpoint, start_time_seconds)
RECORD_JSON(MacroMarkersListItemOnTap, watch_endpoint)
RECORD_JSON(MacroMarkersListItemRenderer, on_tap, thumbnail, title)
RECORD_JSON(MacroMarkersListItem, macro_markers_list_item_renderer)
RECORD_JSON(ChapterMarkersContent, macro_markers_list_renderer)
RECORD_JSON(EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters, content)
RECORD_JSON(EngagementPanelRenderer::EngagementPanelCommentsSection, header)
EMPTY_JSON(EngagementPanelRenderer::Other)

void to_json(Json& json, const EngagementPanelRenderer& value)
{
    // Panels of a kind other than chapters or comments print as {"other": {}}, so the
    // engagement_panels list keeps one entry per parsed panel.
    variant_json(json, value.value,
        std::array {"engagement_panel_macro_markers_description_chapters",
            "engagement_panel_comments_section", "other"});
}

// VideoDetails writes its five members in the order contents, current_video_endpoint,
// engagement_panels, response_context, video_details.
RECORD_JSON(EngagementPanel, engagement_panel_section_list_renderer)
RECORD_JSON(CurrentVideoDetails, length_seconds)
RECORD_JSON(
    VideoDetails, contents, current_video_endpoint, engagement_panels, response_context, video_details)

// Comment entity payloads.
RECORD_JSON(CommentProperties, content, published_time)
RECORD_JSON(CommentAuthor, channel_id, display_name, is_verified, is_artist, is_creator)
RECORD_JSON(CommentToolbar, like_count_notliked, reply_count)
RECORD_JSON(CommentEntityPayload, properties, author, toolbar, avatar)
RECORD_JSON(VoiceReplyContainer2, transcript_text)
RECORD_JSON(VoiceReplyContainer, voice_reply_container_view_model)
RECORD_JSON(CommentSurfaceEntityPayload, voice_reply_container_view_model)
RECORD_JSON(Payload::EngagementToolbarStateEntityPayload, heart_state)
EMPTY_JSON(Payload::Other)

void to_json(Json& json, const Payload& value)
{
    // Each printed payload is an object whose one key names which of the four payload kinds it
    // holds. The engagement toolbar alternative carries only heart_state as an enum string.
    variant_json(json, value.value,
        std::array {"comment_entity_payload", "comment_surface_entity_payload",
            "engagement_toolbar_state_entity_payload", "other"});
}

// The comments page.
RECORD_JSON(CreatorHeartRenderer, is_hearted)
RECORD_JSON(CreatorHeart, creator_heart_renderer)
RECORD_JSON(CommentActionButtonsRenderer, creator_heart)
RECORD_JSON(CommentActionButtons, comment_action_buttons_renderer)
RECORD_JSON(AuthorCommentBadgeRenderer, icon)
RECORD_JSON(AuthorCommentBadge, author_comment_badge_renderer)
RECORD_JSON(CommentRenderer, author_text, author_thumbnail, author_endpoint, content_text,
    published_time_text, comment_id, author_is_channel_owner, author_comment_badge, reply_count, vote_count,
    action_buttons)
RECORD_JSON(CommentViewModel, comment_id, comment_key, comment_surface_key, toolbar_state_key)
RECORD_JSON(Comment, comment_renderer)
RECORD_JSON(CommentViewModelWrap, comment_view_model)
RECORD_JSON(RepliesRenderer, contents)
RECORD_JSON(Replies, comment_replies_renderer)
RECORD_JSON(CommentThreadRenderer, comment, comment_view_model, replies, rendering_priority)
RECORD_JSON(ContinuationButtonRenderer, command)
RECORD_JSON(ContinuationButton, button_renderer)
RECORD_JSON(ContinuationItemVariants::Endpoint, continuation_endpoint)
RECORD_JSON(ContinuationItemVariants::Button, button)

void to_json(Json& json, const ContinuationItemVariants& value)
{
    // Prints {"endpoint": ...} or {"button": ...} for the alternative at index 0 or 1.
    variant_json(json, value.value, std::array {"endpoint", "button"});
}

// count_text goes through whatever its member type converts to, so a TextComponents value prints
// as one joined string.
RECORD_JSON(CommentsHeaderRenderer, count_text)

void to_json(Json& json, const CommentListItem& value)
{
    // Five names match the alternatives of CommentListItem. The continuation_item_renderer name
    // reuses the key that the item variant uses for its continuation alternative.
    variant_json(json, value.value,
        std::array {"comment_thread_renderer", "comment_renderer", "comment_view_model",
            "continuation_item_renderer", "comments_header_renderer"});
}

// VideoComments writes its on_response_received_endpoints before framework_updates, and each
// endpoint wraps its continuation items in an append action.
RECORD_JSON(AppendComments, continuation_items)
RECORD_JSON(CommentsContItem, append_continuation_items_action)
RECORD_JSON(VideoComments, on_response_received_endpoints, framework_updates)

} // namespace skimmer::client::response::video_details

namespace skimmer::client::response::channel {

// Several type names here, among them HeaderRenderer, PageHeaderRendererInner and Header, also
// exist in the playlist namespace. Each overload lives in its type's namespace, so
// argument-dependent lookup picks the matching one without a clash.
RECORD_JSON(HeaderRenderer, subscriber_count_text, avatar, badges, banner)
RECORD_JSON(CarouselHeaderRendererItem::TopicChannelDetailsRenderer, subscriber_count_text, subtitle, avatar)
EMPTY_JSON(CarouselHeaderRendererItem::Other)

void to_json(Json& json, const CarouselHeaderRendererItem& value)
{
    // A carousel header item that is not topic channel details prints as {"other": {}}.
    variant_json(json, value.value, std::array {"topic_channel_details_renderer", "other"});
}

// The page header records nest the title, avatar and banner views. Each one is a single-key
// object, so the path to a value mirrors the record layout.
RECORD_JSON(PhTitleView3, attachment_runs)
RECORD_JSON(PhTitleView2, text)
RECORD_JSON(PhTitleView, dynamic_text_view_model)
RECORD_JSON(PhAvatarView2, avatar)
RECORD_JSON(PhAvatarView, decorated_avatar_view_model)
RECORD_JSON(PhBannerView, image_banner_view_model)
RECORD_JSON(PageHeaderRendererInner, title, image, metadata, banner)

void to_json(Json& json, const Header& value)
{
    // Whichever of the three header shapes the Header holds, the output names it under its key.
    variant_json(json, value.value,
        std::array {"c4_tabbed_header_renderer", "carousel_header_renderer", "page_header_renderer"});
}

// Both members are always written as keys, whatever they hold, so a tab shows
// section_list_renderer and rich_grid_renderer side by side.
RECORD_JSON(TabContent, section_list_renderer, rich_grid_renderer)
RECORD_JSON(ChannelTabWebCommandMetadata, url)
RECORD_JSON(ChannelTabCommandMetadata, web_command_metadata)
RECORD_JSON(ChannelTabEndpoint, command_metadata)
RECORD_JSON(TabRenderer, content, endpoint)
RECORD_JSON(TabRendererWrap, tab_renderer)
RECORD_JSON(ChannelMetadataRenderer, title, external_id, description, vanity_channel_url)
RECORD_JSON(Metadata, channel_metadata_renderer)
RECORD_JSON(MicroformatDataRenderer, tags)
RECORD_JSON(Microformat, microformat_data_renderer)
RECORD_JSON(Channel, header, contents, metadata, microformat, alerts, response_context)

} // namespace skimmer::client::response::channel

namespace skimmer::client::response::playlist {

// These playlist records share names with channel ones but live in their own namespace, so their
// overloads are separate.
RECORD_JSON(PlaylistHeaderBanner, hero_playlist_thumbnail_renderer)
RECORD_JSON(Byline, playlist_byline_renderer)
RECORD_JSON(HeaderRenderer, playlist_id, title, description_text, num_videos_text, owner_text,
    playlist_header_banner, byline)
RECORD_JSON(PhTitleInner, text)
RECORD_JSON(PhTitleView, dynamic_text_view_model)
RECORD_JSON(PhDescription2, description)
RECORD_JSON(PhDescription, description_preview_view_model)
RECORD_JSON(PhHeroImage, content_preview_image_view_model)
RECORD_JSON(ButtonAction, button_view_model)
RECORD_JSON(ActionsRow, actions)
RECORD_JSON(PhActions2, actions_rows)
RECORD_JSON(PhActions, flexible_actions_view_model)
RECORD_JSON(PageHeaderRendererInner, title, metadata, actions, description, hero_image)

void to_json(Json& json, const Header& value)
{
    // A playlist header prints as either playlist_header_renderer or page_header_renderer,
    // according to the alternative at index 0 or 1.
    variant_json(json, value.value, std::array {"playlist_header_renderer", "page_header_renderer"});
}

// These records lead down to Playlist, which writes contents, header, sidebar, alerts and
// response_context in that order.
RECORD_JSON(PlaylistThumbnailRenderer, playlist_video_thumbnail_renderer)
RECORD_JSON(SidebarPrimaryInfoRenderer, description, thumbnail_renderer, stats)
RECORD_JSON(SidebarItemPrimary, playlist_sidebar_primary_info_renderer)
RECORD_JSON(Sidebar, playlist_sidebar_renderer)
RECORD_JSON(PlaylistVideoListRenderer, playlist_video_list_renderer)
RECORD_JSON(ItemSection, item_section_renderer)
RECORD_JSON(Playlist, contents, header, sidebar, alerts, response_context)

} // namespace skimmer::client::response::playlist

namespace skimmer::tools {

// The returned Json is built by the implicit conversion from the record, which runs the overloads
// above starting from the record's namespace.
Json record_json(const client::response::search::Search& record)
{
    return record;
}

// Same conversion as above, starting from a Trending record, so the result is an object with the
// single key contents.
Json record_json(const client::response::trends::Trending& record)
{
    return record;
}

// Same conversion, starting from a VideoDetails record. The engagement panels, item sections and
// top-level buttons inside it each print with a key naming their alternative.
Json record_json(const client::response::video_details::VideoDetails& record)
{
    return record;
}

// Same conversion, starting from a VideoComments record. Any FrameworkUpdateMutations inside it
// print their items sorted by key.
Json record_json(const client::response::video_details::VideoComments& record)
{
    return record;
}

// Same conversion, starting from a Channel record, whose header goes through the channel
// namespace's Header overload.
Json record_json(const client::response::channel::Channel& record)
{
    return record;
}

// Same conversion, starting from a Playlist record, whose header goes through the playlist
// namespace's Header overload.
Json record_json(const client::response::playlist::Playlist& record)
{
    return record;
}

} // namespace skimmer::tools
