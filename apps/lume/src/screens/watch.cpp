/*
 * Builds the watch page for one video and keeps the player widget in step with it. watch looks the
 * video up and hands the player its sponsor marks and resolution menu. It then sizes the player
 * from the viewport and builds a main column and an up-next column, placed side by side when the
 * content is wide and stacked otherwise. The main column holds the title, actions, creator,
 * description and comments. The details, comments and suggestions read their load state and
 * failures from the library under the keys "video:{id}", "comments:{id}" and "related:{id}", and
 * show a loading note, a retry error or their content. active_segment compares library.position
 * with the sponsor segments to decide whether a skip button overlays the player.
 */
#include "screens/watch.hpp"

#include "actions/label.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/base/format/format.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "widgets/switch.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace screens {
namespace {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;
using widgets::UiIntent;

// At most this many suggestions are listed under Up next.
constexpr std::size_t kUpNext = 6;
// Side by side needs at least this much width after the 20 padding on each side is taken off;
// narrower pages stack the columns.
constexpr double kSideBySideWidth = 900.0;
constexpr float kSideColumnWidth = 360.0f;

// Channels of 0..255 map to 0..1 at full opacity, for example 255 gives 1.0 and 128 about 0.502.
orvo_ui::color::Color mark_color(model::SponsorCategory category)
{
    const model::Rgb rgb = model::category_color(category);
    return orvo_ui::color::Color {static_cast<float>(rgb.r) / 255.0f, static_cast<float>(rgb.g) / 255.0f,
        static_cast<float>(rgb.b) / 255.0f, 1.0f};
}

// The resolution menu of the player, with the preferred quality chosen.
orvo_ui::widget::PlayerSetting resolution_setting(const model::Settings& settings)
{
    // The options list every preferred quality in order. A preferred quality that is not in the
    // list selects index 0.
    orvo_ui::widget::PlayerSetting setting;
    setting.id = "resolution";
    setting.title = "Resolution";
    for (std::string_view quality : model::preferred_qualities) {
        setting.options.emplace_back(quality);
    }
    const auto found = std::ranges::find(model::preferred_qualities, settings.preferred_quality);
    setting.selected = found == model::preferred_qualities.end()
        ? 0
        : static_cast<std::size_t>(found - model::preferred_qualities.begin());
    setting.max_visible = 9;
    setting.order = 1;
    return setting;
}

// A text box that may shrink and wrap inside a row.
Flex wrapping(orvo_ui::widget::Text text)
{
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_min_width(0.0f)
        .with_cross_align(CrossAlign::Stretch)
        .with_child(std::move(text));
}

// What the player's place shows where no video can play (the sample catalogue).
Flex unplayable_note(const orvo_ui::theme::Theme& theme)
{
    const orvo_ui::color::Color white = orvo_ui::color::Color::white();
    return Flex::column()
        .with_id("player_unavailable")
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::full())
        .with_padding(24.0f)
        .with_gap(10.0f)
        .with_cross_align(CrossAlign::Center)
        .with_main_align(MainAlign::Center)
        .with_surface(fill_of(orvo_ui::color::Color::black(), theme.radius))
        .with_child(IconWidget(Icon::Info, 36.0f).with_color(white.with_alpha(0.6f)))
        .with_child(widgets::text_colored(kUnplayableTitle, 17.0f, white)
                        .with_weight(orvo_ui::text::FontWeight::Semibold))
        .with_child(widgets::text_colored(kUnplayableBody, 13.0f, white.with_alpha(0.75f)).with_max_lines(2));
}

// The player column has the exact size from player_size and never shrinks; the full-width row
// around it centres it.
Flex player_block(
    const WatchRequest& request, const model::Video& video, const PlayerSize& size, bool has_marks)
{
    const auto& library = request.library;
    const auto width = static_cast<float>(size.width);
    const auto height = static_cast<float>(size.height);
    Flex column = Flex::column()
                      .with_width(SizeSpec::length(width))
                      .with_height(SizeSpec::length(height))
                      .with_shrink(0.0f);
    // This branch returns before the skip button and the sb_timeline id are added, so neither
    // appears when there is no stream.
    if (!request.playable) {
        // Nothing here has a stream: say so instead of showing an empty player at 0:00.
        return Flex::row()
            .with_width(SizeSpec::full())
            .with_main_align(MainAlign::Center)
            .with_child(std::move(column).with_child(unplayable_note(request.theme)));
    }
    // Without a player object the column stays empty at its fixed size, though a skip button can
    // still overlay it.
    if (request.player) {
        column = std::move(column).with_child(widgets::PlayerHost(request.player, height));
    }
    // A segment in Show mode whose span holds the current position gets a button. It sends
    // SkipSegment with the segment's end, so a click jumps past the segment.
    if (const model::Segment* segment = active_segment(library, video)) {
        const std::string text = fmt::format("Skip {}", model::category_label(segment->category));
        const orvo_ui::color::Color white = orvo_ui::color::Color::white();
        Flex skip
            = Flex::row()
                  .with_id("sb_skip_btn")
                  .with_padding_each(13.0f, 8.0f, 13.0f, 8.0f)
                  .with_gap(8.0f)
                  .with_shrink(0.0f)
                  .with_surface(
                      fill_of(orvo_ui::color::Color::black().with_alpha(0.78f), request.theme.control_radius))
                  .with_hover_surface(
                      fill_of(orvo_ui::color::Color::black().with_alpha(0.9f), request.theme.control_radius))
                  .with_click_action(request.intents, UiIntent {UiIntent::SkipSegment {segment->end}})
                  .with_label(text)
                  .with_child(widgets::text_colored(text, 13.0f, white).with_max_lines(1))
                  .with_child(IconWidget(Icon::Skip, 14.0f).with_color(white));
        // The overlay column aligns the button to the end on both axes, placing it in the player's
        // corner instead of taking a place in the column's flow.
        column = std::move(column).with_child(Flex::column()
                                                  .with_overlay(true)
                                                  .with_padding_each(0.0f, 0.0f, 16.0f, 52.0f)
                                                  .with_cross_align(CrossAlign::End)
                                                  .with_main_align(MainAlign::End)
                                                  .with_child(std::move(skip)));
    }
    Flex row = Flex::row()
                   .with_width(SizeSpec::full())
                   .with_main_align(MainAlign::Center)
                   .with_child(std::move(column));
    // The sb_timeline id is set only when there are marks, so its presence shows that at least one
    // segment is marked.
    if (has_marks) {
        row = std::move(row).with_id("sb_timeline");
    }
    return row;
}

// Why the video's own details could not be loaded; none when they did not fail.
const std::string* details_failure(const model::Library& library, const model::Video& video)
{
    // Failures are kept by part key, and this is the same key watch reads when the video itself
    // cannot be found.
    return library.load_failure(fmt::format("video:{}", video.id));
}

// The like count, or "—" while the service's count is unknown because the details failed.
std::string likes_text(const model::Library& library, const model::Video& video)
{
    // The dash is shown only for a zero count whose details failed. A nonzero stored count is
    // shown even when the details failed.
    if (video.likes == 0 && details_failure(library, video) != nullptr) {
        return "—";
    }
    return orvo::format::compact_count(library.like_count(video));
}

// With wrap on, the row can break onto more lines when narrow. The meta text is the shrinkable
// child, so it gives up room before the buttons do.
Flex actions_row(const WatchRequest& request, const model::Video& video)
{
    const auto& library = request.library;
    const auto& theme = request.theme;
    Flex row
        = Flex::row()
              .with_width(SizeSpec::full())
              .with_wrap(true)
              .with_gap(10.0f)
              .with_cross_align(CrossAlign::Center)
              .with_child(shrinkable(
                  widgets::text_colored(meta_line(video.views, video.published), 13.0f, theme.text_secondary)
                      .with_max_lines(1)))
              .with_child(spacer())
              .with_child(action_button(theme, request.intents, likes_text(library, video), Icon::ThumbsUp,
                  UiIntent {UiIntent::ToggleLike {video.id}},
                  library.is_liked(video.id) ? Emphasis::Emphasised : Emphasis::Plain)
                              .with_id("like_btn")
                              // A count alone tells a screen reader's user nothing.
                              .with_label(fmt::format("{}: {}", library.is_liked(video.id) ? "Liked" : "Like",
                                  likes_text(library, video))));
    // The dislike pill appears only with the return_dislike setting. An unknown count shows "—"
    // and is labelled "Dislikes unknown", so the dash is not read as zero.
    if (library.settings.return_dislike) {
        const auto count = library.dislike_count(video.id);
        row = std::move(row).with_child(
            // A count, not a control: a round pill in the quiet text colour, smaller than the
            // buttons beside it, so that it is never taken for one.
            Flex::row()
                .with_id("dislike_pill")
                .with_padding_each(12.0f, 5.0f, 12.0f, 5.0f)
                .with_gap(theme.chip_spacing)
                .with_shrink(0.0f)
                .with_cross_align(CrossAlign::Center)
                .with_surface(surface_of(theme.field, 999.0))
                .with_label(count ? fmt::format("{} dislikes", orvo::format::compact_count(*count))
                                  : std::string("Dislikes unknown"))
                .with_child(IconWidget(Icon::ThumbsDown, 14.0f).with_color(theme.text_secondary))
                .with_child(
                    widgets::text_colored(count ? orvo::format::compact_count(*count) : std::string("—"),
                        14.0f, theme.text_secondary)));
    }
    // Queue and Share always come last, after the dislike pill when it is shown.
    return std::move(row)
        .with_child(queue_button(theme, request.intents, library, video))
        .with_child(action_button(theme, request.intents, "Share", Icon::Share,
            UiIntent {UiIntent::CopyShareLink {video.id}}, Emphasis::Plain)
                        .with_id("share_btn"));
}

Flex creator_row(const WatchRequest& request, const model::Video& video)
{
    const auto& library = request.library;
    const auto& theme = request.theme;
    const model::Channel* channel = library.channel(video.channel_id);
    // A subscriber line is shown only for a channel the library knows; an unknown channel leaves
    // it out.
    std::optional<std::string> subscribers;
    if (channel != nullptr) {
        subscribers = actions::subscribers_label(channel->subscribers);
    }
    // The channel record's name is used when it is set, otherwise the name carried by the video.
    // The same name serves the label, the avatar initials and the text.
    const std::string& name
        = channel != nullptr && !channel->name.empty() ? channel->name : video.channel_name;
    Flex creator
        = Flex::row()
              .with_grow(1.0f)
              .with_min_width(0.0f)
              .with_gap(12.0f)
              .with_padding(4.0f)
              .with_hover_surface(fill_of(theme.control, theme.radius))
              .with_click_action(request.intents, UiIntent {UiIntent::OpenCreator {video.channel_id}})
              .with_label(fmt::format("Open creator: {}", name))
              .with_child(channel_avatar(library, request.images, video.channel_id, name, 48.0f))
              .with_child(Flex::column()
                              .with_grow(1.0f)
                              .with_min_width(0.0f)
                              .with_gap(2.0f)
                              .with_cross_align(CrossAlign::Stretch)
                              .with_child(widgets::text(name, 15.0f)
                                              .with_weight(orvo_ui::text::FontWeight::Medium)
                                              .with_max_lines(1))
                              .with_child_if(subscribers.has_value(),
                                  widgets::text_colored(
                                      subscribers.value_or(std::string()), 12.0f, theme.text_secondary)
                                      .with_max_lines(1)));
    const bool subscribed = library.is_subscribed(video.channel_id);
    const UiIntent toggle {UiIntent::ToggleSubscription {video.channel_id}};
    // Subscribed is a plain button with a check, and Subscribe is emphasised with no icon. Both
    // send the same toggle intent.
    Flex subscribe = subscribed
        ? action_button(theme, request.intents, "Subscribed", Icon::Check, toggle, Emphasis::Plain)
        : action_button(theme, request.intents, "Subscribe", std::nullopt, toggle, Emphasis::Emphasised);
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_gap(12.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(std::move(creator))
        // A channel the page could not name cannot be subscribed to.
        .with_child_if(!video.channel_id.empty(), std::move(subscribe).with_id("subscribe_btn"));
}

// Live comments name their authors by handle ("@ann"): the avatar shows the name's first
// letter, not the "@" every handle starts with.
std::string_view avatar_name(std::string_view author)
{
    // The size check keeps a lone "@" as it is, so the avatar is never given an empty name. For
    // example, "@ann" gives "ann" and "ann" stays "ann".
    if (author.size() > 1 && author.front() == '@') {
        author.remove_prefix(1);
    }
    return author;
}

Flex comment_row(const orvo_ui::theme::Theme& theme, const model::Comment& comment)
{
    // The header wraps, so a long author name can push the time and heart onto another line.
    Flex header = Flex::row().with_gap(8.0f).with_wrap(true).with_cross_align(CrossAlign::Center);
    if (comment.pinned) {
        header = std::move(header).with_child(
            Flex::row()
                .with_padding_each(6.0f, 2.0f, 6.0f, 2.0f)
                .with_surface(fill_of(theme.field, 4.0))
                .with_child(widgets::text_colored("Pinned", 10.5f, theme.text_secondary)));
    }
    header
        = std::move(header)
              .with_child(widgets::text(comment.author, 13.0f).with_weight(orvo_ui::text::FontWeight::Medium))
              .with_child(widgets::text_colored(comment.time_ago, 11.5f, theme.text_secondary));
    if (comment.hearted) {
        header = std::move(header).with_child(IconWidget(Icon::Heart, 12.0f).with_color(theme.danger));
    }
    // The thumbs-up icon always shows, and its count shows only when the comment carries one. The
    // 8 by 1 box spaces the likes from the replies text.
    Flex footer = Flex::row()
                      .with_gap(6.0f)
                      .with_cross_align(CrossAlign::Center)
                      .with_child(IconWidget(Icon::ThumbsUp, 13.0f).with_color(theme.text_secondary))
                      .with_child_if(comment.likes.has_value(),
                          widgets::text_colored(orvo::format::compact_count(comment.likes.value_or(0)), 11.5f,
                              theme.text_secondary))
                      .with_child(fixed_box(8.0f, 1.0f));
    // Zero replies shows nothing, one gives "1 reply", and more gives for example "3 replies".
    if (comment.replies != 0) {
        footer = std::move(footer).with_child(widgets::text_colored(
            comment.replies == 1 ? std::string("1 reply") : fmt::format("{} replies", comment.replies), 11.5f,
            theme.text_secondary));
    }
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_gap(12.0f)
        .with_cross_align(CrossAlign::Start)
        .with_child(small_avatar(avatar_name(comment.author)))
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(4.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(std::move(header))
                        .with_child(widgets::text(comment.text, 13.5f))
                        .with_child(std::move(footer)));
}

Flex comments(const WatchRequest& request, const model::Video& video)
{
    const auto& library = request.library;
    const auto& theme = request.theme;
    const std::string part = fmt::format("comments:{}", video.id);
    // The state and the failure are both read under the same "comments:{id}" key.
    const model::PartState state = library.page_parts.state(part);
    const std::string* failure = library.load_failure(part);
    // Only comments that came are counted: a count of comments still loading, lost on the
    // way or failed would be a count of nothing. Those that came with the video (the sample
    // catalogue) were never asked for.
    const bool counted
        = state == model::PartState::Done || (state == model::PartState::Unasked && !video.comments.empty());
    // Three counted comments give the counted form of 3 with Comment or Comments. While loading,
    // failed or lost, the heading is plain "Comments".
    const std::string heading = counted ? orvo::format::counted(video.comments.size(), "Comment", "Comments")
                                        : std::string("Comments");
    Flex column = Flex::column()
                      .with_id("comments")
                      .with_width(SizeSpec::full())
                      .with_gap(14.0f)
                      .with_cross_align(CrossAlign::Stretch)
                      .with_child(Flex::row().with_gap(10.0f).with_child(
                          widgets::text(heading, 17.0f).with_weight(orvo_ui::text::FontWeight::Semibold)));
    // With comments hidden, the heading still shows, but no error, loading note or rows follow.
    if (!library.settings.show_comments) {
        return std::move(column).with_child(
            widgets::text_colored("Comments hidden (enable in settings).", 13.0f, theme.text_secondary));
    }
    // An error takes precedence over the loading note. The loading note shows only while no
    // comments are held.
    if (failure != nullptr) {
        column = std::move(column).with_child(part_error(theme, request.intents, "comments_failure",
            "Couldn't load the comments", *failure, "retry_comments_btn"));
    } else if (state == model::PartState::Loading && video.comments.empty()) {
        column = std::move(column).with_child(
            widgets::text_colored("Loading comments…", 13.0f, theme.text_secondary)
                .with_id("comments_loading"));
    }
    // Every comment held becomes a row in stored order, whatever the state, including below an
    // error.
    for (const model::Comment& comment : video.comments) {
        column = std::move(column).with_child(comment_row(theme, comment));
    }
    return column;
}

Flex main_column(const WatchRequest& request, const model::Video& video)
{
    const auto& library = request.library;
    const auto& theme = request.theme;
    Flex column = Flex::column()
                      .with_id("watch_main")
                      .with_gap(16.0f)
                      .with_min_width(0.0f)
                      .with_cross_align(CrossAlign::Stretch)
                      .with_child(Flex::row()
                                      .with_width(SizeSpec::full())
                                      .with_gap(12.0f)
                                      .with_cross_align(CrossAlign::Center)
                                      .with_child(spacer())
                                      .with_child(icon_button(theme, request.intents, Icon::Settings,
                                          UiIntent {UiIntent::Navigate {model::Screen::settings()}})
                                                      .with_id("watch_settings")));
    // A details failure adds a retry error under the actions. with_child_if receives an already
    // built child, so the ternary gives part_error a valid string even when there is no failure.
    const std::string* failure = details_failure(library, video);
    return std::move(column)
        .with_child(wrapping(widgets::text(display_title(library, video), 22.0f)
                                 .with_weight(orvo_ui::text::FontWeight::Semibold)
                                 .with_id("watch_title")))
        .with_child(actions_row(request, video))
        .with_child_if(failure != nullptr,
            part_error(theme, request.intents, "watch_failure", "Couldn't load this video's details",
                failure != nullptr ? *failure : std::string(), "retry_btn"))
        .with_child(hairline(theme))
        .with_child(creator_row(request, video))
        .with_child(Flex::column()
                        .with_id("watch_description")
                        .with_width(SizeSpec::full())
                        .with_padding(14.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_surface(card_surface(theme))
                        .with_child(widgets::text(video.description, 13.5f)))
        .with_child(hairline(theme))
        .with_child(comments(request, video));
}

Flex side_column(const WatchRequest& request, const model::Video& video)
{
    const auto& library = request.library;
    const auto& theme = request.theme;
    Flex column
        = Flex::column()
              .with_id("up_next")
              .with_gap(10.0f)
              .with_cross_align(CrossAlign::Stretch)
              .with_child(
                  Flex::row()
                      .with_width(SizeSpec::full())
                      .with_gap(8.0f)
                      .with_cross_align(CrossAlign::Center)
                      .with_child(
                          widgets::text("Up next", 16.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
                      .with_child(spacer())
                      .with_child(widgets::text_colored("Autoplay", 12.5f, theme.text_secondary))
                      .with_child(
                          widgets::Switch(UiIntent {UiIntent::ChangeSetting {model::SettingFlag::Autoplay}},
                              request.intents, library.settings.autoplay)
                              .with_id("autoplay_switch")
                              .with_label("Autoplay")));
    // Suggestions that failed to load are not stood in for by others.
    if (details_failure(library, video) != nullptr) {
        // A details failure is checked first and returns before the related key is read.
        return std::move(column).with_child(
            widgets::text_colored("Suggestions load with the video's details.", 12.5f, theme.text_secondary)
                .with_id("up_next_missing"));
    }
    // A failure to load suggestions shows a retry error in place of any rows.
    if (const std::string* failure = library.load_failure(fmt::format("related:{}", video.id))) {
        return std::move(column).with_child(part_error(theme, request.intents, "up_next_failure",
            "Couldn't load suggested videos", *failure, "retry_up_next_btn"));
    }
    // The loading note shows only while no suggestions are held. Suggestions already held show
    // even while more load, and an empty list with nothing loading leaves only the header.
    const auto related = library.related_videos(video.id);
    if (related.empty()
        && library.page_parts.state(fmt::format("related:{}", video.id)) == model::PartState::Loading) {
        return std::move(column).with_child(
            widgets::text_colored("Loading suggestions…", 12.5f, theme.text_secondary)
                .with_id("up_next_loading"));
    }
    // Up to kUpNext rows are shown, for example ten suggestions show the first six and three show
    // all three.
    const std::size_t count = std::min(related.size(), kUpNext);
    for (std::size_t i = 0; i < count; ++i) {
        column = std::move(column).with_child(
            video_row(library, theme, request.intents, *related[i], request.images));
    }
    return column;
}

} // namespace

// The player aims for 65% of the viewport height at 16:9 but is never wider than the content. A
// viewport of 800 gives 520 tall and about 924 wide. A 1400 wide page keeps that size, while a 600
// wide page caps it at 600 by 337.5. Both sides are at least 1.
PlayerSize player_size(double content_width, double viewport_height)
{
    const double width = std::max(std::min(viewport_height * 0.65 * 16.0 / 9.0, content_width), 1.0);
    return PlayerSize {width, std::max(width * 9.0 / 16.0, 1.0)};
}

std::vector<orvo_ui::widget::SponsorMark> segment_marks(
    const model::Library& library, const model::Video& video, double stream_length)
{
    std::vector<orvo_ui::widget::SponsorMark> marks;
    if (!library.settings.sponsorblock) {
        return marks;
    }
    // The video's own duration wins, and without one the stream's length is used. A length that is
    // zero, negative or not finite falls back to 1. So with no length at all, a segment from 10 to
    // 30 clamps to 1..1 and is dropped.
    const double known = video.duration > 0 ? static_cast<double>(video.duration) : stream_length;
    const double duration = std::isfinite(known) ? std::max(known, 1.0) : 1.0;
    // Categories turned off in settings and spans with a non-finite bound are skipped. Positions
    // become fractions of the length clamped to 0..1, for example 50 to 70 of 200 gives 0.25 to
    // 0.35. A span that is empty or reversed after clamping is dropped.
    for (const model::Segment& segment : video.sponsor) {
        if (!model::segment_enabled(library.settings, segment.category)) {
            continue;
        }
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end)) {
            continue;
        }
        const auto start = static_cast<float>(std::clamp(segment.start / duration, 0.0, 1.0));
        const auto end = static_cast<float>(std::clamp(segment.end / duration, 0.0, 1.0));
        if (!(start < end)) {
            continue;
        }
        marks.push_back(orvo_ui::widget::SponsorMark {start, end, mark_color(segment.category)});
    }
    return marks;
}

const model::Segment* active_segment(const model::Library& library, const model::Video& video)
{
    // Spans are half-open, so at exactly segment.end the segment is no longer active. The first
    // match in stored order wins. Only categories in Show mode count here, which is a separate
    // test from the segment_enabled check used for marks.
    const double position = library.position;
    for (const model::Segment& segment : video.sponsor) {
        if (library.settings.segment_mode(segment.category) == model::SegmentMode::Show
            && segment.start <= position && position < segment.end) {
            return &segment;
        }
    }
    return nullptr;
}

orvo_ui::widget::Scrollable watch(const WatchRequest& request)
{
    // An unknown id shows the load error kept under "video:{id}" if there is one, or an empty
    // "Video unavailable" state otherwise.
    const model::Video* video = request.library.video(request.video_id);
    if (video == nullptr) {
        const std::string* failure = request.library.load_failure(fmt::format("video:{}", request.video_id));
        return scroll_page(
            Flex::column()
                .with_width(SizeSpec::full())
                .with_padding(24.0f)
                .with_child(failure != nullptr
                        ? error_state(request.theme, request.intents, "Couldn't load this video", *failure)
                        : empty_state(request.theme, "Video unavailable", "")));
    }
    // Without a length of its own the video's marks follow the length of its stream once
    // the player has it open (the frame cycle keeps them so as the stream tells it).
    double stream_length = 0.0;
    // The stream length is taken only when the player is playing this very video. A missing
    // duration gives 0, and for example 185000 ms becomes 185 s.
    if (request.player && request.player->state().playback.now_playing.video_id == video->id) {
        stream_length
            = static_cast<double>(request.player->state().playback.duration_ms.value_or(0)) / 1000.0;
    }
    const auto marks = segment_marks(request.library, *video, stream_length);
    const bool has_marks = !marks.empty();
    // The marks, even an empty list, and the resolution menu are handed to the player on every
    // build.
    if (request.player) {
        request.player->set_sponsor_marks(marks);
        request.player->set_setting(resolution_setting(request.library.settings));
    }
    const PlayerSize size = player_size(request.content_width, request.viewport_height);
    // Taking 40 off matches the 20 padding on each side of the columns below, so the columns sit
    // side by side from a content width of 940.
    const double available = std::max(request.content_width - 40.0, 0.0);

    Flex main = main_column(request, *video);
    Flex side = side_column(request, *video);
    // Wide: the main column grows and the side column is fixed at 360 and never shrinks. Narrow:
    // both take the full width, with Up next below the main column.
    Flex layout = available >= kSideBySideWidth
        ? Flex::row()
              .with_id("watch_columns")
              .with_width(SizeSpec::full())
              .with_gap(24.0f)
              .with_cross_align(CrossAlign::Start)
              .with_child(std::move(main).with_grow(1.0f))
              .with_child(std::move(side).with_width(SizeSpec::length(kSideColumnWidth)).with_shrink(0.0f))
        : Flex::column()
              .with_id("watch_stack")
              .with_width(SizeSpec::full())
              .with_gap(24.0f)
              .with_cross_align(CrossAlign::Stretch)
              .with_child(std::move(main).with_width(SizeSpec::full()))
              .with_child(std::move(side).with_width(SizeSpec::full()));
    // The player sits outside the padded column, so it is measured against the page's content
    // width rather than the padded width.
    return scroll_page(Flex::column()
                           .with_id("watch_page")
                           .with_width(SizeSpec::full())
                           .with_cross_align(CrossAlign::Stretch)
                           .with_child(player_block(request, *video, size, has_marks))
                           .with_child(Flex::column()
                                           .with_width(SizeSpec::full())
                                           .with_padding(20.0f)
                                           .with_cross_align(CrossAlign::Stretch)
                                           .with_child(std::move(layout))));
}

} // namespace screens
