/*
 * Builds the video pieces that pages share: thumbnails, avatars, verified badges, meta lines, grid
 * cards, list rows, and the grids and lists that hold them. Cards and rows read the library for
 * the title to show and the channel and its picture. A click on either sends an OpenVideo intent
 * through the intent queue. The hand-held theme replaces the card's avatar-and-text block with one
 * large meta block, and replaces the grid's columns with one card per line. video_grid_in and
 * row_list_in build their container whole when the room has no window or the count is small;
 * otherwise they hand index-based builders and keys to a lazy grid.
 */
#include "screens/video_blocks.hpp"

#include "orvo/base/format/format.hpp"
#include "orvo/base/text.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "widgets/large_video_meta.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::SizeSpec;

namespace {

// Grid columns are at least this wide, with this gap; the hand-held form has one card
// per line with a wider gap.
constexpr float kGridMinColumn = 300.0f;
constexpr float kGridGap = 18.0f;
constexpr float kHandheldGap = 24.0f;

// The thumbnail of a video at the height, with its picture. It carries no progress mark:
// the watch history keeps when a video was watched, not how far, and a mark would claim a
// position nobody reached.
widgets::Thumbnail video_thumbnail(
    const model::Library& library, const model::Video& video, const ImageStoreRef& store, float height)
{
    // The seed, duration and live flag are always set. The picture is added only when there is a
    // store, so without one the thumbnail is built from those fields alone.
    widgets::Thumbnail thumbnail
        = widgets::Thumbnail(video.seed, video.duration).with_height(height).with_live(video.live);
    if (store) {
        thumbnail = std::move(thumbnail).with_image(store, library.display_thumbnail(video));
    }
    return thumbnail;
}

// The text beside a card's avatar: title, channel name with its verified badge, meta line.
Flex card_text(const model::Library& library, const orvo_ui::theme::Theme& theme, const model::Video& video)
{
    // An unknown channel id gives null, and then no badge is shown. The name shown always comes
    // from the video, not from the channel record.
    const model::Channel* channel = library.channel(video.channel_id);
    const bool verified = channel != nullptr && channel->verified;
    const std::string meta = meta_line(video.views, video.published);
    // A zero minimum width lets this column shrink below its text's natural width inside the card
    // row, so a long title is held to two lines instead of widening the card.
    return Flex::column()
        .with_grow(1.0f)
        .with_min_width(0.0f)
        .with_gap(3.0f)
        .with_cross_align(CrossAlign::Stretch)
        .with_child(widgets::text(display_title(library, video), 14.5f)
                        .with_weight(orvo_ui::text::FontWeight::Medium)
                        .with_max_lines(2))
        .with_child(Flex::row()
                        .with_gap(5.0f)
                        .with_child(Flex::column()
                                        .with_grow(1.0f)
                                        .with_min_width(0.0f)
                                        .with_cross_align(CrossAlign::Stretch)
                                        .with_child(widgets::text_colored(
                                            video.channel_name, 12.5f, theme.text_secondary)
                                                        .with_max_lines(1)))
                        .with_child_if(verified, verified_badge(theme, 12.0f)))
        .with_child_if(
            !meta.empty(), widgets::text_colored(meta, 12.5f, theme.text_secondary).with_max_lines(1));
}

// A skeleton card of the loading grid.
Flex skeleton_card(const orvo_ui::theme::Theme& theme)
{
    // The blocks follow a real card's layout: a 169 tall thumbnail, a round 36 avatar (radius 18
    // is half its size), and three text bars at 92%, 60% and 40% of the width. The padding of 6
    // and gap of 9 match video_card.
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_padding(6.0f)
        .with_gap(9.0f)
        .with_child(skeleton_block(theme, SizeSpec::full(), 169.0f, theme.large_radius))
        .with_child(
            Flex::row()
                .with_width(SizeSpec::full())
                .with_gap(10.0f)
                .with_cross_align(CrossAlign::Start)
                .with_child(skeleton_block(theme, SizeSpec::length(36.0f), 36.0f, 18.0f))
                .with_child(Flex::column()
                                .with_grow(1.0f)
                                .with_min_width(0.0f)
                                .with_gap(7.0f)
                                .with_child(skeleton_block(theme, SizeSpec::percent(0.92f), 12.0f, 4.0))
                                .with_child(skeleton_block(theme, SizeSpec::percent(0.60f), 11.0f, 4.0))
                                .with_child(skeleton_block(theme, SizeSpec::percent(0.40f), 11.0f, 4.0))));
}

} // namespace

const std::string& display_title(const model::Library& library, const model::Video& video)
{
    // The flag passed is true only when both the dearrow setting and its titles option are on.
    // With either one off, the video is asked for its title without community titles.
    return video.display_title(library.settings.dearrow && library.settings.dearrow_titles);
}

widgets::ChannelAvatar channel_avatar(const model::Library& library, const ImageStoreRef& store,
    std::string_view channel_id, std::string_view name, float size)
{
    const model::Channel* channel = library.channel(channel_id);
    // Any missing piece gives the same initials-only avatar that small_avatar builds, with a null
    // store and an empty URL. The missing piece can be an unknown channel, an empty avatar URL or
    // no store.
    if (channel == nullptr || channel->avatar_url.empty() || !store) {
        return widgets::ChannelAvatar(nullptr, std::string(), name, size);
    }
    return widgets::ChannelAvatar(store, channel->avatar_url, name, size);
}

widgets::ChannelAvatar small_avatar(std::string_view name)
{
    return widgets::ChannelAvatar(nullptr, std::string(), name, 36.0f);
}

// A radius of half the size turns the square box into a disc, and the check is three quarters of
// the size, so a 12 badge carries a 9 check. Shrink 0 keeps the disc round when the name beside it
// runs short of room.
Flex verified_badge(const orvo_ui::theme::Theme& theme, float size)
{
    // Drawn as a filled disc with the check in the page colour, so the check stays visible
    // at small sizes in every theme.
    return Flex::row()
        .with_width(SizeSpec::length(size))
        .with_height(SizeSpec::length(size))
        .with_shrink(0.0f)
        .with_main_align(widgets::MainAlign::Center)
        .with_surface(fill_of(theme.text_secondary, size / 2.0))
        .with_child(IconWidget(Icon::Check, size * 0.75f).with_color(theme.background));
}

// For example, count 0 with text "  2 days ago " gives "2 days ago". A nonzero count with blank
// text gives the counted views alone. Both empty gives an empty string, which card_text and
// video_row test to leave the meta line out.
std::string meta_line(std::uint64_t count, std::string_view text)
{
    std::string line;
    // A zero count adds nothing. The " • " separator is written only when both parts are present.
    if (count != 0) {
        line = orvo::format::counted(count, "view", "views");
    }
    const std::string_view trimmed = orvo::text::trim(text);
    if (!trimmed.empty()) {
        if (!line.empty()) {
            line += " • ";
        }
        line += trimmed;
    }
    return line;
}

Flex video_card(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Video& video, const ImageStoreRef& store)
{
    // The title is looked up once and used for the accessible label, and in the hand-held form
    // also as the large meta's title.
    const std::string& title = display_title(library, video);
    Flex card = Flex::column()
                    .with_id(fmt::format("video_card_{}", video.id))
                    .with_padding(6.0f)
                    .with_gap(9.0f)
                    .with_surface(fill_of(theme.control, theme.radius))
                    .with_hover_surface(surface_of(theme.control, theme.radius))
                    .with_click_action(queue, widgets::UiIntent {widgets::UiIntent::OpenVideo {video.id}})
                    .with_label(fmt::format("Open video: {}", title))
                    .with_child(video_thumbnail(library, video, store, widgets::Thumbnail::kDefaultHeight));
    // The hand-held card drops the avatar and card_text. It passes the title, channel name and
    // meta line to LargeVideoMeta instead.
    if (handheld(theme)) {
        return std::move(card).with_child(Flex::column()
                                              .with_width(SizeSpec::full())
                                              .with_cross_align(CrossAlign::Stretch)
                                              .with_child(widgets::LargeVideoMeta(title, video.channel_name,
                                                  meta_line(video.views, video.published))));
    }
    // The wide form puts a 36 avatar beside card_text, aligned to the start so the avatar stays
    // level with the first title line when the title wraps.
    return std::move(card).with_child(
        Flex::row()
            .with_width(SizeSpec::full())
            .with_gap(10.0f)
            .with_cross_align(CrossAlign::Start)
            .with_child(channel_avatar(library, store, video.channel_id, video.channel_name, 36.0f))
            .with_child(card_text(library, theme, video)));
}

// Unlike the card, the row has no avatar or verified badge and draws its surface only on hover.
// Its thumbnail column is fixed at 160 wide with a 90 tall thumbnail (16:9) and never shrinks.
Flex video_row(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Video& video, const ImageStoreRef& store)
{
    const std::string& title = display_title(library, video);
    const std::string meta = meta_line(video.views, video.published);
    return Flex::row()
        .with_id(fmt::format("video_row_{}", video.id))
        .with_width(SizeSpec::full())
        .with_padding(kVideoRowPadding)
        .with_gap(10.0f)
        .with_cross_align(CrossAlign::Start)
        .with_hover_surface(fill_of(theme.control, theme.radius))
        .with_click_action(queue, widgets::UiIntent {widgets::UiIntent::OpenVideo {video.id}})
        .with_label(fmt::format("Open video: {}", title))
        .with_child(Flex::column()
                        .with_width(SizeSpec::length(160.0f))
                        .with_shrink(0.0f)
                        .with_child(video_thumbnail(library, video, store, 90.0f)))
        .with_child(
            Flex::column()
                .with_grow(1.0f)
                .with_min_width(0.0f)
                .with_gap(3.0f)
                .with_cross_align(CrossAlign::Stretch)
                .with_child(widgets::text(title, 13.0f)
                                .with_weight(orvo_ui::text::FontWeight::Medium)
                                .with_max_lines(2))
                .with_child(
                    widgets::text_colored(video.channel_name, 12.0f, theme.text_secondary).with_max_lines(1))
                .with_child_if(!meta.empty(),
                    widgets::text_colored(meta, 11.5f, theme.text_secondary).with_max_lines(1)));
}

Flex grid(const orvo_ui::theme::Theme& theme, std::vector<Flex> cards, std::string_view id)
{
    // Hand-held gives a stretched column with a gap of 24. Otherwise the cards go in a row laid
    // out as a grid with columns at least 300 wide and a gap of 18. For example, 952 of width fits
    // three columns (3×300 + 2×18 = 936) but not four (1254).
    Flex grid = handheld(theme)
        ? Flex::column().with_gap(kHandheldGap).with_cross_align(CrossAlign::Stretch)
        : Flex::row().with_grid(kGridMinColumn).with_gap(kGridGap).with_cross_align(CrossAlign::Stretch);
    // The id view is copied into a string the grid owns.
    grid = std::move(grid).with_id(std::string(id)).with_width(SizeSpec::full());
    // Cards are moved in one at a time in the given order, so the by-value vector is left holding
    // moved-from elements.
    for (Flex& card : cards) {
        grid = std::move(grid).with_child(std::move(card));
    }
    return grid;
}

Flex video_grid(const orvo_ui::theme::Theme& theme, std::vector<Flex> cards)
{
    return grid(theme, std::move(cards), "video_grid");
}

std::unique_ptr<orvo_ui::widget::Widget> video_grid_in(const widgets::LazyGridRoom& room,
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::span<const model::Video* const> videos, const ImageStoreRef& store)
{
    // The grid is built whole when the room has no window (no PageRoom windows, or none for this
    // name) or when there are at most kWholeGridCards videos. Only a windowed room with 121 or
    // more videos goes lazy.
    if (!room.window || videos.size() <= kWholeGridCards) {
        return std::make_unique<Flex>(video_grid(theme,
            video_cards(library, theme, queue, std::vector<const model::Video*>(videos.begin(), videos.end()),
                store)));
    }
    // The lazy shape mirrors grid(): minimum column 0 with a gap of 24 for one card per line,
    // otherwise 300 with a gap of 18. The theme's scale is passed along.
    const bool one_per_line = handheld(theme);
    const widgets::LazyGridShape shape {
        one_per_line ? 0.0f : kGridMinColumn, one_per_line ? kHandheldGap : kGridGap, theme.scale};
    widgets::LazyGridRoom inside = room;
    // The room width is the page's content width. Taking the page padding off both sides gives the
    // grid's own width, for example 1000 with padding 24 becomes 952, and it never goes below 0.
    inside.width = std::max(room.width - 2.0 * theme.page_padding, 0.0);
    // Each item is a card built from its index, and each key is the video id, so items are told
    // apart by video. The lambdas capture library, theme, queue, videos and store by reference, so
    // they may only be called while those still exist.
    const widgets::LazyGridItems items {
        videos.size(),
        [&](std::size_t index) { return video_card(library, theme, queue, *videos[index], store); },
        [&](std::size_t index) { return std::string_view(videos[index]->id); },
    };
    // The last argument builds an empty "video_grid", the same container the whole branch fills,
    // for the lazy grid to use.
    return std::make_unique<widgets::LazyGrid>(
        inside, shape, items, [&theme] { return video_grid(theme, {}); });
}

widgets::LazyGridRoom PageRoom::list(std::string_view name) const
{
    // Without windows every name gets a null window, which makes video_grid_in and row_list_in
    // build whole. The width and view height pass through unchanged.
    return widgets::LazyGridRoom {windows ? windows->window(name) : nullptr, width, view_height};
}

std::unique_ptr<orvo_ui::widget::Widget> row_list_in(const widgets::LazyGridRoom& room, const ListRows& rows)
{
    // column is a factory. It is called once in the whole branch and handed to the lazy list in
    // the other, so both forms share the full width, the gap and the stretch.
    const auto column = [&rows] {
        return Flex::column()
            .with_width(SizeSpec::full())
            .with_gap(rows.gap)
            .with_cross_align(CrossAlign::Stretch);
    };
    // The list is built whole when there is no window or at most kWholeListRows (40) rows. Each
    // row comes from rows.row, called in index order.
    if (!room.window || rows.count <= kWholeListRows) {
        Flex list = column();
        for (std::size_t i = 0; i < rows.count; ++i) {
            list = std::move(list).with_child(rows.row(i));
        }
        return std::make_unique<Flex>(std::move(list));
    }
    // A minimum column of 0 puts one item per line. The scale is fixed at 1, and rows.height_guess
    // is used as a row's height until one is measured.
    const widgets::LazyGridShape shape {0.0f, rows.gap, 1.0f, rows.height_guess};
    return std::make_unique<widgets::LazyGrid>(
        room, shape, widgets::LazyGridItems {rows.count, rows.row, rows.key}, column);
}

// Trending uses this while its feed loads, passing 12 and getting twelve skeletons in the same
// grid layout that real cards use.
Flex video_card_grid(const orvo_ui::theme::Theme& theme, std::size_t count)
{
    std::vector<Flex> cards;
    cards.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        cards.push_back(skeleton_card(theme));
    }
    return video_grid(theme, std::move(cards));
}

std::vector<Flex> video_cards(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const std::vector<const model::Video*>& videos,
    const ImageStoreRef& store)
{
    std::vector<Flex> cards;
    cards.reserve(videos.size());
    // Each pointer is dereferenced, so the list must hold no nulls.
    for (const model::Video* video : videos) {
        cards.push_back(video_card(library, theme, queue, *video, store));
    }
    return cards;
}

} // namespace screens
