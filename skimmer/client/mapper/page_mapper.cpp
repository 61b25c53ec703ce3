/*
 * Maps parsed watch, comment, channel, playlist and trending answers into model pages, each
 * returned with the warnings of entries that did not read. Helpers narrow counts to 32 bits, pull
 * browse ids and continuation tokens, read numbers out of button and header labels, and build
 * comments either from the older renderer or from a view model whose data sits in the answer's
 * entity-mutation map under the view model's keys. Page mappers that can fail report NotFound,
 * WrongResult or InvalidData through std::expected. Lists embedded in a page go through
 * YouTubeListMapper, and where a page holds videos only its video items are kept.
 */
#include "skimmer/client/mapper/page_mapper.hpp"

#include "skimmer/client/mapper/list_mapper.hpp"
#include "skimmer/model/count_text.hpp"
#include "skimmer/model/ids.hpp"

#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

namespace skimmer::client::mapper {
namespace {

using namespace response;
using namespace response::video_details;

// Missing counts and counts above 4294967295 both become none instead of wrapping; 5000000000
// gives none, 42 gives 42.
std::optional<std::uint32_t> narrow(std::optional<std::uint64_t> count)
{
    if (!count || *count > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*count);
}

// Does not check that the id is a channel id; callers do that.
std::optional<std::string> browse_id_of(const client::response::text::TextComponent& component)
{
    if (!component.link) {
        return std::nullopt;
    }
    const auto* browse = std::get_if<url_endpoint::NavigationEndpoint::Browse>(&component.link->value);
    if (browse == nullptr) {
        return std::nullopt;
    }
    return browse->browse_endpoint.browse_id;
}

// The direct command's token is used when present; otherwise the endpoint is read as an executor
// command list and its first command's token is taken.
std::optional<std::string> token_of(const ContinuationEndpoint& endpoint)
{
    if (const auto* command = std::get_if<ContinuationCommandWrap>(&endpoint.value)) {
        return command->continuation_command.token;
    }
    const auto& commands
        = std::get<CommandExecutorCommandWrap>(endpoint.value).command_executor_command.commands;
    // An executor with no commands gives no token.
    if (commands.empty()) {
        return std::nullopt;
    }
    return commands.front().continuation_command.token;
}

std::optional<std::uint64_t> like_count_of(const VideoActions& actions)
{
    // Buttons are tried in order and the first one whose label yields a number decides; a label
    // without digits returns none and the scan moves on.
    for (const auto& button : actions.menu_renderer.top_level_buttons) {
        std::optional<std::uint64_t> count = std::visit(
            [](const auto& value) -> std::optional<std::uint64_t> {
                using T = std::decay_t<decltype(value)>;
                // Three button shapes: a plain toggle, the like half of a segmented like/dislike
                // button, and, for any other alternative, the view-model button's accessibility
                // text.
                if constexpr (std::is_same_v<T, ToggleButton>) {
                    return count_in_label(value.accessibility_data);
                } else if constexpr (std::is_same_v<T, TopLevelButton::SegmentedLikeDislikeButtonRenderer>) {
                    return count_in_label(value.like_button.toggle_button_renderer.accessibility_data);
                } else {
                    return count_in_label(
                        value.like_button_view_model.like_button_view_model.toggle_button_view_model
                            .toggle_button_view_model.default_button_view_model.button_view_model
                            .accessibility_text);
                }
            },
            button.value);
        if (count) {
            return count;
        }
    }
    return std::nullopt;
}

model::Comment comment_from_renderer(const CommentRenderer& renderer)
{
    model::Comment comment;
    // The author is set only when there is author text; its id is left unset unless the endpoint's
    // browse id is a channel id.
    if (renderer.author_text) {
        model::ChannelTag author;
        author.name = *renderer.author_text;
        if (renderer.author_endpoint
            && model::is_channel_id(renderer.author_endpoint->browse_endpoint.browse_id)) {
            author.id = renderer.author_endpoint->browse_endpoint.browse_id;
        }
        author.avatar = map_thumbnails(renderer.author_thumbnail);
        comment.author = std::move(author);
    }
    comment.text = model::richtext::RichText {renderer.content_text};
    comment.publish_date = renderer.published_time_text;
    // An empty vote count is how the service writes no likes at all.
    if (renderer.vote_count) {
        // A missing vote count also counts as zero; a text that does not parse or exceeds 32 bits
        // leaves the count unknown.
        comment.like_count = renderer.vote_count->empty() ? std::optional<std::uint32_t> {0}
                                                          : narrow(model::parse_count(*renderer.vote_count));
    } else {
        comment.like_count = 0;
    }
    comment.reply_count = narrow(renderer.reply_count);
    // Hearted only when the creator-heart block exists and says so.
    comment.hearted = renderer.action_buttons.comment_action_buttons_renderer.creator_heart
        && renderer.action_buttons.comment_action_buttons_renderer.creator_heart->creator_heart_renderer
               .is_hearted;
    return comment;
}

// Returns null when the answer has no framework updates, the key is absent, or the entry under the
// key holds a different payload type.
template<class T> const T* payload_of(const VideoComments& answer, const std::string& key)
{
    if (!answer.framework_updates) {
        return nullptr;
    }
    const auto& items = answer.framework_updates->entity_batch_update.mutations.items;
    auto found = items.find(key);
    if (found == items.end()) {
        return nullptr;
    }
    return std::get_if<T>(&found->second.value);
}

std::optional<model::Comment> comment_from_view_model(
    const VideoComments& answer, const CommentViewModel& view)
{
    const auto* entity = payload_of<CommentEntityPayload>(answer, view.comment_key);
    // No entity means no comment here, which lets the caller fall back to the renderer.
    if (entity == nullptr) {
        return std::nullopt;
    }
    model::Comment comment;
    if (entity->author) {
        model::ChannelTag author;
        author.name = entity->author->display_name;
        if (model::is_channel_id(entity->author->channel_id)) {
            author.id = entity->author->channel_id;
        }
        author.avatar = map_thumbnails(entity->avatar.image);
        // Artist outranks verified.
        author.verification = entity->author->is_artist ? model::Verification::Artist
            : entity->author->is_verified               ? model::Verification::Verified
                                                        : model::Verification::None;
        comment.author = std::move(author);
    }
    comment.text = model::richtext::RichText {entity->properties.content};
    comment.publish_date = entity->properties.published_time;
    // Empty toolbar texts mean zero, as for renderer vote counts.
    comment.like_count = entity->toolbar.like_count_notliked.empty()
        ? std::optional<std::uint32_t> {0}
        : narrow(model::parse_count(entity->toolbar.like_count_notliked));
    comment.reply_count = entity->toolbar.reply_count.empty()
        ? std::optional<std::uint32_t> {0}
        : narrow(model::parse_count(entity->toolbar.reply_count));
    // Without a toolbar-state entity, hearted keeps the Comment's default.
    if (const auto* toolbar
        = payload_of<Payload::EngagementToolbarStateEntityPayload>(answer, view.toolbar_state_key)) {
        comment.hearted = toolbar->heart_state == HeartState::ToolbarHeartStateHearted;
    }
    return comment;
}

std::optional<model::Comment> comment_of(const VideoComments& answer, const CommentListItem& item)
{
    return std::visit(
        [&](const auto& value) -> std::optional<model::Comment> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CommentThreadRenderer>) {
                std::optional<model::Comment> comment;
                // The view model is tried first; the renderer is used when the view model is
                // absent or its entity is missing.
                if (value.comment_view_model) {
                    comment = comment_from_view_model(answer, value.comment_view_model->comment_view_model);
                }
                if (!comment && value.comment) {
                    comment = comment_from_renderer(value.comment->comment_renderer);
                }
                // The pinned flag is set only for threads; bare renderers and view models keep the
                // default.
                if (comment) {
                    comment->pinned
                        = value.rendering_priority == CommentPriority::RenderingPriorityPinnedComment;
                }
                return comment;
            } else if constexpr (std::is_same_v<T, CommentRenderer>) {
                return comment_from_renderer(value);
            } else if constexpr (std::is_same_v<T, CommentViewModel>) {
                return comment_from_view_model(answer, value);
            } else {
                // Any other list entry yields no comment.
                return std::nullopt;
            }
        },
        item.value);
}

// A channel's uploads: the first tab whose list holds videos.
void map_tabs(const channel::Channel& answer, YouTubeListMapper& mapper)
{
    if (!answer.contents) {
        return;
    }
    for (const auto& tab : answer.contents->two_column_browse_results_renderer.contents) {
        const auto& content = tab.tab_renderer.content;
        // A rich grid is preferred over a section list; a tab with neither is skipped.
        const auto& list
            = content.rich_grid_renderer ? content.rich_grid_renderer : content.section_list_renderer;
        if (!list) {
            continue;
        }
        mapper.map_list(list->contents);
        // The walk stops at the first tab that gives any item; tokens and warnings from earlier
        // tabs without items stay in the mapper.
        if (!mapper.items.empty()) {
            return;
        }
    }
}

} // namespace

// Skips to the first ASCII digit and parses up to the next space, or to the end without one.
// Example: "Like this along with 1,234 other people" passes "1,234" to parse_count; a label
// without digits gives none.
std::optional<std::uint64_t> count_in_label(std::string_view label)
{
    std::size_t start = 0;
    while (start < label.size() && !(label[start] >= '0' && label[start] <= '9')) {
        ++start;
    }
    if (start == label.size()) {
        return std::nullopt;
    }
    std::size_t end = label.find(' ', start);
    return model::parse_count(
        label.substr(start, end == std::string_view::npos ? label.size() - start : end - start));
}

std::expected<MappedPage<model::VideoDetails>, error::ExtractionError> map_video_details(
    const VideoDetails& answer, std::string_view video_id)
{
    // An answer without contents is taken as the video not existing.
    if (!answer.contents) {
        return std::unexpected(
            error::ExtractionError {error::ExtractionError::NotFound {std::string(video_id), "no contents"}});
    }
    // A different current video means the service answered for another id; an answer that names no
    // current video is accepted.
    if (answer.current_video_endpoint && answer.current_video_endpoint->watch_endpoint.video_id != video_id) {
        return std::unexpected(error::ExtractionError {error::ExtractionError::WrongResult {
            "got video " + answer.current_video_endpoint->watch_endpoint.video_id}});
    }
    MappedPage<model::VideoDetails> mapped;
    auto& details = mapped.value;
    details.id = std::string(video_id);
    // These flags record which sections were seen, for the checks after the loop.
    bool has_primary = false;
    bool has_owner = false;
    const auto& results = answer.contents->two_column_watch_next_results.results.results.contents;
    if (results) {
        mapped.warnings.insert(mapped.warnings.end(), results->warnings.begin(), results->warnings.end());
        for (const auto& item : results->items) {
            // Primary info gives title, view count, live flag, likes and date text; an empty date
            // text is ignored.
            if (const auto* primary = std::get_if<VideoPrimaryInfoRenderer>(&item.value)) {
                has_primary = true;
                details.name = primary->title;
                if (primary->view_count) {
                    const auto& count = primary->view_count->video_view_count_renderer;
                    details.view_count = model::parse_count(count.view_count);
                    details.is_live = count.is_live;
                }
                details.like_count = narrow(like_count_of(primary->video_actions));
                if (primary->date_text && !primary->date_text->empty()) {
                    details.publish_date_txt = primary->date_text;
                }
            } else if (const auto* secondary = std::get_if<VideoSecondaryInfoRenderer>(&item.value)) {
                const auto& owner = secondary->owner.video_owner_renderer;
                // has_owner is set only for a valid channel id, but the name, avatar and
                // verification are taken from the owner either way.
                auto channel_id = browse_id_of(owner.title);
                if (channel_id && model::is_channel_id(*channel_id)) {
                    has_owner = true;
                    details.channel.id = *channel_id;
                }
                details.channel.name = owner.title.text;
                details.channel.avatar = map_thumbnails(owner.thumbnail);
                details.channel.verification = verification_of(owner.badges);
                // The attributed description is preferred over the plain one.
                if (secondary->attributed_description) {
                    details.description = model::richtext::RichText {*secondary->attributed_description};
                } else if (secondary->description) {
                    details.description = model::richtext::RichText {*secondary->description};
                }
            } else if (const auto* section = std::get_if<ItemSection>(&item.value)) {
                if (const auto* entry = std::get_if<ItemSection::CommentsEntryPoint>(&section->value)) {
                    // Each header overwrites the count, so the last one wins; top and latest
                    // comments share the same total.
                    for (const auto& header : entry->contents) {
                        details.top_comments.count
                            = model::parse_count(header.comments_entry_point_header_renderer.comment_count);
                        details.latest_comments.count = details.top_comments.count;
                    }
                }
                // The top-comments token comes from the first continuation item of the comment
                // section.
                const auto* comments = std::get_if<ItemSection::CommentItemSection>(&section->value);
                if (comments != nullptr && !comments->contents.empty()) {
                    details.top_comments.ctoken = token_of(
                        comments->contents.front().continuation_item_renderer.continuation_endpoint);
                }
            }
        }
    }
    // Without primary info the page is unusable, so this fails with InvalidData.
    if (!has_primary) {
        return std::unexpected(
            error::ExtractionError {error::ExtractionError::InvalidData {"watch page without video info"}});
    }
    // The page is worth having without its owner: the channel stays unknown.
    if (!has_owner) {
        // Leaves the channel id empty.
        details.channel.id.clear();
        mapped.warnings.emplace_back("watch page without a channel");
    }
    // Only comment panels matter; in each, the second sort-menu entry's endpoint becomes the
    // latest-comments token. With fewer than two entries the token stays unset, and a later panel
    // overwrites an earlier one.
    for (const auto& panel : answer.engagement_panels.items) {
        const auto* comments = std::get_if<EngagementPanelRenderer::EngagementPanelCommentsSection>(
            &panel.engagement_panel_section_list_renderer.value);
        if (comments == nullptr) {
            continue;
        }
        const auto& items = comments->header.engagement_panel_title_header_renderer.menu
                                .sort_filter_sub_menu_renderer.sub_menu_items;
        if (items.size() > 1) {
            details.latest_comments.ctoken = token_of(items[1].service_endpoint);
        }
    }
    if (answer.video_details) {
        details.length = answer.video_details->length_seconds;
    }
    // Every paginator of the page carries the answer's visitor data.
    details.top_comments.visitor_data = answer.response_context.visitor_data;
    details.latest_comments.visitor_data = answer.response_context.visitor_data;
    const auto& secondary = answer.contents->two_column_watch_next_results.secondary_results;
    // Only video items of the recommendations are kept; playlists and channels are dropped, but
    // their warnings are still added.
    if (secondary && secondary->secondary_results.results) {
        YouTubeListMapper mapper;
        mapper.map_list(*secondary->secondary_results.results);
        for (auto& item : mapper.items) {
            if (auto* video = std::get_if<model::VideoItem>(&item)) {
                details.recommended.items.push_back(std::move(*video));
            }
        }
        details.recommended.ctoken = std::move(mapper.ctoken);
        details.recommended.visitor_data = answer.response_context.visitor_data;
        mapped.warnings.insert(mapped.warnings.end(), mapper.warnings.begin(), mapper.warnings.end());
    }
    return mapped;
}

MappedPage<model::Paginator<model::Comment>> map_comments(const VideoComments& answer, std::size_t limit)
{
    MappedPage<model::Paginator<model::Comment>> mapped;
    auto& page = mapped.value;
    // Warnings start with those of the endpoint list itself, then each action's list adds its own.
    mapped.warnings = answer.on_response_received_endpoints.warnings;
    for (const auto& action : answer.on_response_received_endpoints.items) {
        const auto& list = action.append_continuation_items_action.continuation_items;
        mapped.warnings.insert(mapped.warnings.end(), list.warnings.begin(), list.warnings.end());
        for (const auto& item : list.items) {
            // A continuation item sets the token from its endpoint or from its button's command;
            // the last one wins.
            if (const auto* more = std::get_if<ContinuationItemVariants>(&item.value)) {
                if (const auto* endpoint = std::get_if<ContinuationItemVariants::Endpoint>(&more->value)) {
                    page.ctoken = token_of(endpoint->continuation_endpoint);
                } else {
                    page.ctoken = token_of(std::get<ContinuationItemVariants::Button>(more->value)
                                               .button.button_renderer.command);
                }
                continue;
            }
            if (const auto* header = std::get_if<CommentsHeaderRenderer>(&item.value)) {
                if (header->count_text) {
                    // The header label gives the total comment count through count_in_label.
                    page.count = count_in_label(*header->count_text);
                }
                continue;
            }
            // Past the limit, comments are skipped but the loop continues, so a later continuation
            // or header still sets the token and count; limit 0 gives no comments but keeps both.
            if (page.items.size() >= limit) {
                continue;
            }
            // Entries that map to no comment are dropped without a warning.
            if (auto comment = comment_of(answer, item)) {
                page.items.push_back(std::move(*comment));
            }
        }
    }
    return mapped;
}

std::expected<MappedPage<model::Channel>, error::ExtractionError> map_channel_page(
    const channel::Channel& answer, std::string_view channel_id)
{
    // Channel metadata is required.
    if (!answer.metadata) {
        return std::unexpected(error::ExtractionError {
            error::ExtractionError::NotFound {std::string(channel_id), "no channel metadata"}});
    }
    const auto& meta = answer.metadata->channel_metadata_renderer;
    // An id that fails the channel-id check is reported as InvalidData.
    if (!model::is_channel_id(meta.external_id)) {
        return std::unexpected(
            error::ExtractionError {error::ExtractionError::InvalidData {"channel id " + meta.external_id}});
    }
    MappedPage<model::Channel> mapped;
    auto& page = mapped.value;
    page.id = meta.external_id;
    page.name = meta.title;
    page.description = meta.description;
    if (meta.vanity_channel_url) {
        // The handle starts at the '@' after the last "/@" of the vanity URL, so ".../@name" gives
        // "@name"; without "/@" the handle may still come from the page header below.
        auto at = meta.vanity_channel_url->rfind("/@");
        if (at != std::string::npos) {
            page.handle = meta.vanity_channel_url->substr(at + 1);
        }
    }
    if (answer.header) {
        std::visit(
            [&](const auto& header) {
                using T = std::decay_t<decltype(header)>;
                // Three header shapes: the classic header, a carousel of topic details, and, for
                // any other alternative, a page-header view model.
                if constexpr (std::is_same_v<T, channel::HeaderRenderer>) {
                    page.avatar = map_thumbnails(header.avatar);
                    page.verification = verification_of(header.badges);
                    if (header.subscriber_count_text) {
                        page.subscriber_count = model::parse_count(*header.subscriber_count_text);
                    }
                } else if constexpr (std::is_same_v<T,
                                         ContentsRenderer<channel::CarouselHeaderRendererItem>>) {
                    // Each topic-details entry overwrites the avatar and subscriber count, so the
                    // last one wins.
                    for (const auto& item : header.contents) {
                        const auto* topic
                            = std::get_if<channel::CarouselHeaderRendererItem::TopicChannelDetailsRenderer>(
                                &item.value);
                        if (topic != nullptr) {
                            page.avatar = map_thumbnails(topic->avatar);
                            if (topic->subscriber_count_text) {
                                page.subscriber_count = model::parse_count(*topic->subscriber_count_text);
                            }
                        }
                    }
                } else {
                    const auto& inner = header.content.page_header_view_model;
                    page.avatar = map_thumbnails(
                        inner.image.decorated_avatar_view_model.avatar.avatar_view_model.image);
                    if (inner.title) {
                        for (const auto& run : inner.title->dynamic_text_view_model.text.attachment_runs) {
                            // Any run with a verification other than None sets it; the last such
                            // run wins.
                            if (run.verification() != model::Verification::None) {
                                page.verification = run.verification();
                            }
                        }
                    }
                    for (const auto& row : inner.metadata.content_metadata_view_model.metadata_rows) {
                        for (const auto& part : row.metadata_parts) {
                            const auto* text
                                = std::get_if<client::response::text::TextComponent>(&part.value);
                            if (text == nullptr) {
                                continue;
                            }
                            // The first "@" part becomes the handle only if the vanity URL gave
                            // none; parts ending in "subscriber" or "subscribers" are parsed as
                            // the count, the last one winning.
                            if (text->text.starts_with('@') && !page.handle) {
                                page.handle = text->text;
                            } else if (text->text.ends_with("subscribers")
                                || text->text.ends_with("subscriber")) {
                                page.subscriber_count = model::parse_count(text->text);
                            }
                        }
                    }
                }
            },
            answer.header->value);
    }
    YouTubeListMapper mapper;
    // Only video items of the uploads tab are kept; its token and warnings become the page's.
    map_tabs(answer, mapper);
    for (auto& item : mapper.items) {
        if (auto* video = std::get_if<model::VideoItem>(&item)) {
            page.content.items.push_back(std::move(*video));
        }
    }
    page.content.ctoken = std::move(mapper.ctoken);
    page.content.visitor_data = answer.response_context.visitor_data;
    mapped.warnings = std::move(mapper.warnings);
    return mapped;
}

std::expected<MappedPage<model::Playlist>, error::ExtractionError> map_playlist_page(
    const playlist::Playlist& answer, std::string_view playlist_id)
{
    // Both contents and header are needed.
    if (!answer.contents || !answer.header) {
        return std::unexpected(error::ExtractionError {
            error::ExtractionError::NotFound {std::string(playlist_id), "no playlist"}});
    }
    MappedPage<model::Playlist> mapped;
    auto& page = mapped.value;
    page.id = std::string(playlist_id);
    // The header is either the classic renderer or, otherwise, the page-header view model in the
    // variant's second alternative.
    if (const auto* header = std::get_if<playlist::HeaderRenderer>(&answer.header->value)) {
        page.name = header->title;
        page.video_count = count_in_label(header->num_videos_text);
        if (header->owner_text) {
            auto id = browse_id_of(*header->owner_text);
            if (id && model::is_channel_id(*id)) {
                // Tags built from text links carry no avatar and no verification.
                page.channel
                    = model::ChannelTag {*id, header->owner_text->text, {}, model::Verification::None};
            }
        }
        if (header->playlist_header_banner) {
            page.thumbnail
                = map_thumbnails(header->playlist_header_banner->hero_playlist_thumbnail_renderer.thumbnail);
        }
    } else {
        const auto& inner = std::get<1>(answer.header->value).content.page_header_view_model;
        page.name = inner.title.dynamic_text_view_model.text;
        page.thumbnail = map_thumbnails(inner.hero_image.content_preview_image_view_model.image);
        for (const auto& row : inner.metadata.content_metadata_view_model.metadata_rows) {
            for (const auto& part : row.metadata_parts) {
                const auto* text = std::get_if<client::response::text::TextComponent>(&part.value);
                if (text == nullptr) {
                    continue;
                }
                auto id = browse_id_of(*text);
                // The first part linking to a channel becomes the channel; other parts ending in "
                // video" or " videos" give the count, the first one winning.
                if (!page.channel && id && model::is_channel_id(*id)) {
                    page.channel = model::ChannelTag {*id, text->text, {}, model::Verification::None};
                } else if (!page.video_count
                    && (text->text.ends_with(" videos") || text->text.ends_with(" video"))) {
                    page.video_count = count_in_label(text->text);
                }
            }
        }
    }
    // Sidebar thumbnails are used only when the header gave none; each sidebar item overwrites the
    // previous one, so the last one wins, even if it maps to none.
    if (page.thumbnail.empty() && answer.sidebar) {
        for (const auto& item : answer.sidebar->playlist_sidebar_renderer.contents) {
            page.thumbnail = map_thumbnails(item.playlist_sidebar_primary_info_renderer.thumbnail_renderer
                                                .playlist_video_thumbnail_renderer.thumbnail);
        }
    }
    for (const auto& tab : answer.contents->two_column_browse_results_renderer.contents) {
        for (const auto& section : tab.tab_renderer.content.section_list_renderer.contents) {
            for (const auto& list : section.item_section_renderer.contents) {
                const auto& videos = list.playlist_video_list_renderer.contents;
                mapped.warnings.insert(mapped.warnings.end(), videos.warnings.begin(), videos.warnings.end());
                for (const auto& item : videos.items) {
                    if (const auto* entry = std::get_if<video_item::PlaylistVideoRenderer>(&item.value)) {
                        // Entries whose id fails the check are skipped without a warning.
                        if (!model::is_video_id(entry->video_id)) {
                            continue;
                        }
                        model::VideoItem video;
                        video.id = entry->video_id;
                        video.name = entry->title;
                        video.thumbnail = map_thumbnails(entry->thumbnail);
                        video.length = entry->length_seconds;
                        auto id = browse_id_of(entry->short_byline_text);
                        if (id && model::is_channel_id(*id)) {
                            video.channel = model::ChannelTag {
                                *id, entry->short_byline_text.text, {}, model::Verification::None};
                        }
                        for (const auto& info : entry->video_info) {
                            // The first info text ending in " view" or " views" is parsed as the
                            // view count.
                            if (!video.view_count && (info.ends_with(" views") || info.ends_with(" view"))) {
                                video.view_count = model::parse_count(info);
                            }
                        }
                        // Any Live overlay marks the video live.
                        for (const auto& overlay : entry->thumbnail_overlays) {
                            if (overlay.thumbnail_overlay_time_status_renderer.style
                                == video_item::TimeOverlayStyle::Live) {
                                video.is_live = true;
                            }
                        }
                        page.videos.items.push_back(std::move(video));
                    } else if (const auto* more = std::get_if<ContinuationItemRenderer>(&item.value)) {
                        // A later continuation entry overwrites the token.
                        page.videos.ctoken = token_of(more->continuation_endpoint);
                    }
                }
            }
        }
    }
    page.videos.visitor_data = answer.response_context.visitor_data;
    return mapped;
}

MappedPage<std::vector<model::VideoItem>> map_trending(const trends::Trending& answer)
{
    MappedPage<std::vector<model::VideoItem>> mapped;
    YouTubeListMapper mapper;
    // Items of all tabs are collected into one mapper in tab order; only the videos are kept, and
    // the token and corrected query are not used.
    for (const auto& tab : answer.contents.two_column_browse_results_renderer.contents) {
        mapper.map_list(tab.tab_renderer.content.section_list_renderer.contents);
    }
    for (auto& item : mapper.items) {
        if (auto* video = std::get_if<model::VideoItem>(&item)) {
            mapped.value.push_back(std::move(*video));
        }
    }
    mapped.warnings = std::move(mapper.warnings);
    return mapped;
}

} // namespace skimmer::client::mapper
