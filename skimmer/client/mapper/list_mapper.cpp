/*
 * Turns parsed result lists into model items for search and for lists embedded in other pages.
 * map_video, map_playlist and map_channel each reject an entry whose id fails the model's id check
 * and otherwise fill a model item; they share channel_of, verification_of and map_thumbnails.
 * YouTubeListMapper walks a lenient list entry by entry: item entries are appended to items, a
 * continuation entry sets ctoken, a corrected-query entry sets corrected_query, and wrapper
 * entries recurse so their contents land in the same mapper. map_search runs one mapper over the
 * search answer's primary contents and packs its collected state into the result.
 */
#include "skimmer/client/mapper/list_mapper.hpp"

#include "skimmer/model/count_text.hpp"
#include "skimmer/model/ids.hpp"

#include <utility>
#include <variant>

namespace skimmer::client::mapper {
namespace {

using namespace response::video_item;

// The channel that a byline links to; none when the link is not a channel.
std::optional<model::ChannelTag> channel_of(
    const std::optional<client::response::text::TextComponent>& byline,
    const std::vector<response::ChannelBadge>& badges)
{
    // No byline, or a byline without a link, cannot name a channel.
    if (!byline || !byline->link) {
        return std::nullopt;
    }
    // Only a browse endpoint carries a browse id; any other link kind yields none, as does a
    // browse id that is not a channel id.
    const auto* browse
        = std::get_if<response::url_endpoint::NavigationEndpoint::Browse>(&byline->link->value);
    if (browse == nullptr || !model::is_channel_id(browse->browse_endpoint.browse_id)) {
        return std::nullopt;
    }
    model::ChannelTag tag;
    tag.id = browse->browse_endpoint.browse_id;
    tag.name = byline->text;
    // Badges decide first; the byline's own verification is used only when the badges give None.
    tag.verification = verification_of(badges);
    if (tag.verification == model::Verification::None) {
        tag.verification = byline->verification;
    }
    return tag;
}

} // namespace

model::Verification verification_of(const std::vector<response::ChannelBadge>& badges)
{
    // Starts at None so an empty badge list stays None.
    model::Verification verification = model::Verification::None;
    for (const auto& badge : badges) {
        // The first verified-artist badge returns at once; any other style sets Verified but the
        // scan goes on, since a later artist badge still wins. Example: [verified, artist] gives
        // Artist, [verified] gives Verified.
        if (badge.metadata_badge_renderer.style
            == response::ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist) {
            return model::Verification::Artist;
        }
        verification = model::Verification::Verified;
    }
    return verification;
}

std::vector<model::Thumbnail> map_thumbnails(const response::Thumbnails& thumbnails)
{
    std::vector<model::Thumbnail> images;
    images.reserve(thumbnails.thumbnails.size());
    for (const auto& thumbnail : thumbnails.thumbnails) {
        // Entries whose URL is not a web URL are dropped, so the result can be shorter than the
        // input or empty.
        if (model::is_web_url(thumbnail.url)) {
            images.push_back({thumbnail.url, thumbnail.width, thumbnail.height});
        }
    }
    return images;
}

std::optional<model::VideoItem> map_video(const VideoRenderer& video)
{
    if (!model::is_video_id(video.video_id)) {
        return std::nullopt;
    }
    model::VideoItem item;
    item.id = video.video_id;
    item.name = video.title;
    item.thumbnail = map_thumbnails(video.thumbnail);
    // Any badge at all marks the video live; a Live overlay below can also set it.
    item.is_live = !video.badges.empty();
    // A local copy lets an overlay supply the length without touching the renderer.
    std::optional<std::string> length_text = video.length_text;
    for (const auto& overlay : video.thumbnail_overlays) {
        const auto& status = overlay.thumbnail_overlay_time_status_renderer;
        if (status.style == TimeOverlayStyle::Live) {
            item.is_live = true;
        } else if (!length_text && status.style == TimeOverlayStyle::Default) {
            length_text = status.text;
        }
    }
    if (length_text) {
        item.length = model::parse_duration(*length_text);
    }
    item.channel = channel_of(video.short_byline_text, video.owner_badges);
    if (item.channel) {
        // The avatar from the supported-renderers wrapper takes precedence over channel_thumbnail;
        // no avatar is set when no channel was found.
        if (video.channel_thumbnail_supported_renderers) {
            item.channel->avatar = map_thumbnails(
                video.channel_thumbnail_supported_renderers->channel_thumbnail_with_link_renderer.thumbnail);
        } else if (video.channel_thumbnail) {
            item.channel->avatar = map_thumbnails(*video.channel_thumbnail);
        }
    }
    // The text is kept only when parse_time_ago accepts it; the raw text is stored, not the parsed
    // value.
    if (video.published_time_text && model::parse_time_ago(*video.published_time_text)) {
        item.publish_date_txt = video.published_time_text;
    }
    if (video.view_count_text) {
        item.view_count = model::parse_count(*video.view_count_text);
    }
    // The snippet is preferred; otherwise the first detailed metadata snippet's text is used.
    if (video.description_snippet) {
        item.short_description = video.description_snippet;
    } else if (video.detailed_metadata_snippets && !video.detailed_metadata_snippets->empty()) {
        item.short_description = video.detailed_metadata_snippets->front().snippet_text;
    }
    return item;
}

std::optional<model::PlaylistItem> map_playlist(const PlaylistRenderer& playlist)
{
    if (!model::is_playlist_id(playlist.playlist_id)) {
        return std::nullopt;
    }
    model::PlaylistItem item;
    item.id = playlist.playlist_id;
    item.name = playlist.title;
    // A single thumbnail set takes precedence over the first entry of the thumbnails list.
    if (playlist.thumbnail) {
        item.thumbnail = map_thumbnails(*playlist.thumbnail);
    } else if (playlist.thumbnails && !playlist.thumbnails->empty()) {
        item.thumbnail = map_thumbnails(playlist.thumbnails->front());
    }
    item.channel = channel_of(playlist.short_byline_text, playlist.owner_badges);
    item.video_count = playlist.video_count;
    // The numeric count wins; the short text is parsed only when no number was sent.
    if (!item.video_count && playlist.video_count_short_text) {
        item.video_count = model::parse_count(*playlist.video_count_short_text);
    }
    return item;
}

std::optional<model::ChannelItem> map_channel(const ChannelRenderer& channel)
{
    if (!model::is_channel_id(channel.channel_id)) {
        return std::nullopt;
    }
    model::ChannelItem item;
    item.id = channel.channel_id;
    item.name = channel.title;
    item.avatar = map_thumbnails(channel.thumbnail);
    item.short_description = channel.description_snippet;
    item.verification = verification_of(channel.owner_badges);
    // Newer answers put the handle where the subscriber count was and move the
    // count to the video-count slot.
    if (channel.subscriber_count_text && channel.subscriber_count_text->starts_with('@')) {
        item.handle = channel.subscriber_count_text;
        if (channel.video_count_text) {
            // In the handle layout, no video-count text leaves the subscriber count unset.
            item.subscriber_count = model::parse_count(*channel.video_count_text);
        }
    } else if (channel.subscriber_count_text) {
        item.subscriber_count = model::parse_count(*channel.subscriber_count_text);
    }
    return item;
}

void YouTubeListMapper::map_list(const response::LenientList<YouTubeListItem>& list)
{
    // Warnings are appended before the items are walked, so nested lists add theirs in walk order.
    warnings.insert(warnings.end(), list.warnings.begin(), list.warnings.end());
    for (const auto& item : list.items) {
        map_item(item);
    }
}

void YouTubeListMapper::map_item(const YouTubeListItem& item)
{
    // Entry kinds not matched below are ignored without a warning.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, VideoRenderer>) {
                if (auto video = map_video(value)) {
                    items.emplace_back(std::move(*video));
                }
            } else if constexpr (std::is_same_v<T, PlaylistRenderer>) {
                if (auto playlist = map_playlist(value)) {
                    items.emplace_back(std::move(*playlist));
                }
            } else if constexpr (std::is_same_v<T, ChannelRenderer>) {
                if (auto channel = map_channel(value)) {
                    items.emplace_back(std::move(*channel));
                }
            } else if constexpr (std::is_same_v<T, response::ContinuationItemRenderer>) {
                // A later continuation entry overwrites an earlier token; an executor with an
                // empty command list leaves any earlier token as it was.
                const auto& endpoint = value.continuation_endpoint.value;
                if (const auto* command = std::get_if<response::ContinuationCommandWrap>(&endpoint)) {
                    ctoken = command->continuation_command.token;
                } else if (const auto* executor
                    = std::get_if<response::CommandExecutorCommandWrap>(&endpoint)) {
                    const auto& commands = executor->command_executor_command.commands;
                    if (!commands.empty()) {
                        ctoken = commands.front().continuation_command.token;
                    }
                }
            } else if constexpr (std::is_same_v<T, ShowingResultsForRenderer>) {
                corrected_query = value.corrected_query;
            } else if constexpr (std::is_same_v<T, RichItemRenderer>) {
                // A rich item wraps one entry, which goes through the same dispatch.
                map_item(*value.content);
            } else if constexpr (std::is_same_v<T, ItemSectionRenderer>) {
                // A section's list is walked by this same mapper, so its items, token and warnings
                // join the outer ones.
                map_list(value.contents);
            }
        },
        item.value);
}

MappedSearch map_search(
    const response::search::Search& answer, const std::optional<std::string>& request_visitor_data)
{
    YouTubeListMapper mapper;
    mapper.map_list(
        answer.contents.two_column_search_results_renderer.primary_contents.section_list_renderer.contents);
    MappedSearch mapped;
    auto& result = mapped.result;
    // With a next-page token the answer's estimate is the count, 0 when it sent none; without one
    // the list is complete and its length is the count. Example: 20 items, a token and estimate
    // 5000 give 5000; 7 items and no token give 7.
    result.count = mapper.ctoken ? answer.estimated_results.value_or(0) : mapper.items.size();
    result.items = std::move(mapper.items);
    result.ctoken = std::move(mapper.ctoken);
    result.corrected_query = std::move(mapper.corrected_query);
    // The answer's visitor data takes precedence; the request's is the fallback.
    result.visitor_data
        = answer.response_context.visitor_data ? answer.response_context.visitor_data : request_visitor_data;
    mapped.warnings = std::move(mapper.warnings);
    return mapped;
}

} // namespace skimmer::client::mapper
