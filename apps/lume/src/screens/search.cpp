/*
 * Builds the search page as a wrapping row of three type chips, followed by one of five things: a
 * placeholder grid, an error, a prompt, a no-results note, or the results themselves. The kinds
 * that are searched come from library.result_types, and a kind switched off is never looked up and
 * adds nothing to the total. Results are laid out with creators first as full-width cards, then
 * playlists in a grid, then videos in the shared video grid. Every chip and card sends a UiIntent
 * through the queue on click instead of changing state itself.
 */
#include "screens/search.hpp"

#include "actions/label.hpp"
#include "orvo/base/format/format.hpp"
#include "orvo/base/text.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"

#include <fmt/format.h>

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::SizeSpec;
using Kind = model::ResultTypeFilter::Kind;

namespace {

// The number of blank video cards shown in the grid while a search is running.
constexpr std::size_t kLoadingCards = 8;

// `selected` is read from the filter at build time. Clicking sends ToggleResultType for this kind
// whether the chip is on or off, so the chip itself never edits the filter.
Flex type_chip(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, Kind kind,
    std::string_view name, std::string_view id, bool selected)
{
    Flex chip = Flex::row()
                    .with_id(std::string(id))
                    .with_padding_each(14.0f, 7.0f, 14.0f, 7.0f)
                    .with_shrink(0.0f)
                    .with_click_action(queue, widgets::UiIntent {widgets::UiIntent::ToggleResultType {kind}})
                    .with_label(std::string(name));
    orvo_ui::color::Color ink = theme.text_primary;
    if (selected) {
        // The ink is the readable colour that with_contrast_color pairs with the accent fill.
        // Hover uses the same fill, so a selected chip does not change under the pointer.
        const auto [fill, readable] = ui::with_contrast_color(theme.accent);
        ink = readable;
        chip = std::move(chip)
                   .with_surface(fill_of(fill, theme.control_radius))
                   .with_hover_surface(fill_of(fill, theme.control_radius));
    } else {
        // An unselected chip sits on the field surface and turns to the control surface on hover.
        chip = std::move(chip).with_surface(field_surface(theme)).with_hover_surface(control_surface(theme));
    }
    return std::move(chip).with_child(widgets::text_colored(name, 13.0f, ink));
}

// Wrapping lets the chips flow onto a second line in a narrow column instead of being squeezed.
// The order is fixed as video, playlist, creator.
Flex type_chips(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    const model::ResultTypeFilter& filter)
{
    return Flex::row()
        .with_id("search_type_chips")
        .with_width(SizeSpec::full())
        .with_gap(theme.chip_spacing)
        .with_wrap(true)
        .with_child(type_chip(theme, queue, Kind::Videos, "Video", "type_chip_video", filter.videos))
        .with_child(
            type_chip(theme, queue, Kind::Playlists, "Playlist", "type_chip_playlist", filter.playlists))
        .with_child(type_chip(theme, queue, Kind::Channels, "Creator", "type_chip_creator", filter.channels));
}

// The whole card and its View button carry the same OpenCreator intent, so a click on either one
// opens the creator.
Flex creator_card(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Channel& channel, const ImageStoreRef& store)
{
    // When the subtitle is empty, its line is left out and the name row stands alone.
    const std::string subtitle = creator_subtitle(channel);
    const widgets::UiIntent open {widgets::UiIntent::OpenCreator {channel.id}};
    return Flex::row()
        .with_id(fmt::format("creator_card_{}", channel.id))
        .with_width(SizeSpec::full())
        .with_padding(8.0f)
        .with_gap(14.0f)
        .with_surface(surface_of(theme.control, theme.radius))
        .with_hover_surface(surface_of(theme.field, theme.radius))
        .with_click_action(queue, open)
        .with_label(fmt::format("Open creator: {}", channel.name))
        .with_child(channel_avatar(library, store, channel.id, channel.name, 56.0f))
        .with_child(
            Flex::column()
                .with_grow(1.0f)
                .with_min_width(0.0f)
                .with_gap(3.0f)
                .with_cross_align(CrossAlign::Stretch)
                .with_child(
                    Flex::row()
                        .with_gap(6.0f)
                        .with_child(Flex::column()
                                        .with_shrink(1.0f)
                                        .with_min_width(0.0f)
                                        .with_cross_align(CrossAlign::Stretch)
                                        .with_child(widgets::text(channel.name, 16.0f)
                                                        .with_weight(orvo_ui::text::FontWeight::Semibold)
                                                        .with_max_lines(1)))
                        .with_child_if(channel.verified, verified_badge(theme, 14.0f)))
                .with_child_if(!subtitle.empty(),
                    widgets::text_colored(subtitle, 12.5f, theme.text_secondary).with_max_lines(1)))
        .with_child(action_button(theme, queue, "View", std::nullopt, open));
}

Flex playlist_card(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    const model::Playlist& playlist, const ImageStoreRef& store)
{
    // An unknown count leaves the badge with its icon alone and the card without a count line.
    const std::string count = playlist.video_count
        ? orvo::format::counted(*playlist.video_count, "video", "videos")
        : std::string();
    // The thumbnail starts from the playlist's seed and gets the playlist's picture only when an
    // image store exists. With a null store, the seed-based thumbnail is what shows.
    widgets::Thumbnail thumbnail(playlist.seed, 0);
    if (store) {
        thumbnail = std::move(thumbnail).with_image(store, playlist.thumbnail_url);
    }
    const orvo_ui::color::Color white = orvo_ui::color::Color::white();
    // A dark translucent pill with the list icon. The count text joins the icon only when the
    // count is known.
    Flex badge = Flex::row()
                     .with_padding_each(8.0f, 4.0f, 8.0f, 4.0f)
                     .with_gap(5.0f)
                     .with_surface(fill_of(orvo_ui::color::Color::black().with_alpha(0.78f), 6.0))
                     .with_child(IconWidget(Icon::List, 12.0f).with_color(white))
                     .with_child_if(!count.empty(), widgets::text_colored(count, 11.0f, white));
    // The badge sits in an overlay over the picture's bottom-right corner.
    Flex picture = Flex::column()
                       .with_width(SizeSpec::full())
                       .with_height(SizeSpec::length(169.0f))
                       .with_child(std::move(thumbnail))
                       .with_child(Flex::column()
                                       .with_overlay(true)
                                       .with_padding(8.0f)
                                       .with_cross_align(CrossAlign::End)
                                       .with_main_align(widgets::MainAlign::End)
                                       .with_child(std::move(badge)));
    // When the count is known, it appears twice: on the badge over the picture and as a third line
    // under the title and channel.
    return Flex::column()
        .with_id(fmt::format("playlist_card_{}", playlist.id))
        .with_padding(6.0f)
        .with_gap(9.0f)
        .with_surface(fill_of(theme.control, theme.radius))
        .with_hover_surface(surface_of(theme.control, theme.radius))
        .with_click_action(queue, widgets::UiIntent {widgets::UiIntent::OpenPlaylist {playlist.id}})
        .with_label(fmt::format("Open playlist: {}", playlist.title))
        .with_child(std::move(picture))
        .with_child(Flex::row()
                        .with_width(SizeSpec::full())
                        .with_gap(10.0f)
                        .with_child(Flex::column()
                                        .with_grow(1.0f)
                                        .with_min_width(0.0f)
                                        .with_gap(3.0f)
                                        .with_cross_align(CrossAlign::Stretch)
                                        .with_child(widgets::text(playlist.title, 14.5f)
                                                        .with_weight(orvo_ui::text::FontWeight::Medium)
                                                        .with_max_lines(2))
                                        .with_child(widgets::text_colored(
                                            fmt::format("{} • Playlist", playlist.channel_name), 12.5f,
                                            theme.text_secondary)
                                                        .with_max_lines(1))
                                        .with_child_if(!count.empty(),
                                            widgets::text_colored(count, 12.5f, theme.text_secondary))));
}

} // namespace

// Examples with a subscriber text S: handle "@ab" and id "X1" give "@ab • S"; a handle equal to
// the id gives S alone; no handle and no subscriber text give an empty string.
std::string creator_subtitle(const model::Channel& channel)
{
    // A handle that equals the id is not shown.
    const bool show_handle = !channel.handle.empty() && channel.handle != channel.id;
    // A nullopt label means there is no subscriber text to show, and the subscriber part is
    // dropped.
    const std::optional<std::string> subscribers = actions::subscribers_label(channel.subscribers);
    if (show_handle && subscribers) {
        return fmt::format("{} • {}", channel.handle, *subscribers);
    }
    if (show_handle) {
        return channel.handle;
    }
    return subscribers.value_or(std::string());
}

orvo_ui::widget::Scrollable search(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, std::string_view query)
{
    // Each of the three lookups runs only when its kind is switched on. Otherwise its list is
    // empty, so it is neither searched nor counted.
    const model::ResultTypeFilter& filter = library.result_types;
    const std::vector<const model::Video*> videos
        = filter.videos ? library.search_results(query) : std::vector<const model::Video*> {};
    const std::vector<const model::Playlist*> playlists
        = filter.playlists ? library.search_playlists(query) : std::vector<const model::Playlist*> {};
    const std::vector<const model::Channel*> channels
        = filter.channels ? library.search_channels(query) : std::vector<const model::Channel*> {};
    const std::size_t total = videos.size() + playlists.size() + channels.size();
    // The query is trimmed, so a query of only spaces counts as blank.
    const bool blank = orvo::text::trim(query).empty();

    // The chips are added before any state is checked, so the filters stay reachable in every
    // state below.
    Flex page = page_column(24.0f).with_child(type_chips(theme, queue, filter));
    // The states are checked in this order: a running search, then an error, then a blank query,
    // then no results. For example, a blank query with a stored error shows the error.
    if (library.searching) {
        return scroll_page(std::move(page).with_child(video_card_grid(theme, kLoadingCards)));
    }
    // search_delayed picks the title, and the message is the stored error text.
    if (library.search_error) {
        return scroll_page(std::move(page).with_child(error_state(theme, queue,
            library.search_delayed ? "Search delayed" : "Search failed", *library.search_error)));
    }
    if (blank) {
        return scroll_page(std::move(page).with_child(
            empty_state(theme, "Search Lume", "Type a query above to find videos, playlists and creators.")));
    }
    // This state is also reached when every chip is off, because each list is then empty.
    if (total == 0) {
        return scroll_page(std::move(page).with_child(empty_state(
            theme, "No results", "Nothing matched that search — try different words or filters.")));
    }

    // The count covers all shown kinds. For example, 3 videos and 2 playlists give "5 results
    // shown", and a single match gives "1 result shown".
    page = std::move(page).with_child(
        Flex::column()
            .with_id("search_results_summary")
            .with_gap(3.0f)
            .with_child(
                widgets::text("Search results", 20.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
            .with_child(
                widgets::text_colored(fmt::format("{} {} shown", total, total == 1 ? "result" : "results"),
                    13.0f, theme.text_secondary)));

    Flex results
        = Flex::column().with_width(SizeSpec::full()).with_gap(18.0f).with_cross_align(CrossAlign::Stretch);
    // Creators come first, then playlists, then videos. A kind with no matches adds no block at
    // all.
    if (!channels.empty()) {
        Flex creators = Flex::column()
                            .with_id("creator_results")
                            .with_width(SizeSpec::full())
                            .with_gap(8.0f)
                            .with_cross_align(CrossAlign::Stretch);
        for (const model::Channel* channel : channels) {
            creators = std::move(creators).with_child(creator_card(library, theme, queue, *channel, store));
        }
        results = std::move(results).with_child(std::move(creators));
    }
    if (!playlists.empty()) {
        std::vector<Flex> cards;
        for (const model::Playlist* playlist : playlists) {
            cards.push_back(playlist_card(theme, queue, *playlist, store));
        }
        // Playlist cards go in the generic grid under the id "playlist_grid".
        results = std::move(results).with_child(grid(theme, std::move(cards), "playlist_grid"));
    }
    if (!videos.empty()) {
        // A total of 1 here means this video is the only result of any kind.
        if (total == 1) {
            // A lone result takes one column of the grid every other page lays its videos in,
            // so it is as wide as their cards (but never wider than 440).
            std::vector<Flex> alone;
            alone.push_back(Flex::column()
                                .with_id("sparse_video_result")
                                .with_width(SizeSpec::full())
                                .with_max_width(440.0f)
                                .with_cross_align(CrossAlign::Stretch)
                                .with_child(video_card(library, theme, queue, *videos.front(), store)));
            results = std::move(results).with_child(video_grid(theme, std::move(alone)));
        } else {
            // With two or more results, all videos go through video_cards into the shared grid.
            results = std::move(results).with_child(
                video_grid(theme, video_cards(library, theme, queue, videos, store)));
        }
    }
    return scroll_page(std::move(page).with_child(std::move(results)));
}

} // namespace screens
