/*
 * Builds the Subscriptions page: a wrapping strip of creator tiles, one per subscribed channel,
 * then a grid of the subscription feed or an empty-state message. The strip is built lazily when
 * the page room offers a visible window and there are more channels than kWholeGridCards;
 * otherwise every tile is built at once. Both the channel list and the feed are borrowed from the
 * library by reference, and the tile lambdas index into them. The header subtitle counts channels,
 * with the plural chosen from the count.
 */
#include "screens/blocks.hpp"
#include "screens/browse.hpp"
#include "screens/headers.hpp"
#include "widgets/lazy_grid.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace screens {

namespace {

// The lazy grid shape and the eager Flex strip both use these values, so the two paths space tiles
// alike.
constexpr float kTileWidth = 96.0f;
constexpr float kStripGap = 18.0f;
// A creator tile (avatar and one line of name) before one is measured.
constexpr float kTileGuess = 100.0f;

// Wrapping lets tiles flow onto new rows instead of overflowing the page width.
widgets::Flex strip()
{
    return widgets::Flex::row().with_width(widgets::SizeSpec::full()).with_gap(kStripGap).with_wrap(true);
}

// The tile is fixed at 96 wide with shrink 0, so a crowded row wraps rather than narrowing tiles.
// A click pushes OpenCreator with the channel id, and the id "creator_tile_{id}" is unique per
// channel.
widgets::Flex creator_tile(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const model::Channel& channel, const ImageStoreRef& store)
{
    return widgets::Flex::column()
        .with_id(fmt::format("creator_tile_{}", channel.id))
        .with_width(widgets::SizeSpec::length(kTileWidth))
        .with_shrink(0.0f)
        .with_padding(6.0f)
        .with_gap(6.0f)
        .with_cross_align(widgets::CrossAlign::Center)
        .with_surface(surface_of(theme.control, theme.large_radius))
        .with_hover_surface(surface_of(theme.field, theme.large_radius))
        .with_click_action(queue, widgets::UiIntent {widgets::UiIntent::OpenCreator {channel.id}})
        .with_label(fmt::format("Open creator: {}", channel.name))
        .with_child(channel_avatar(library, store, channel.id, channel.name, 56.0f))
        // The name is centred under the avatar and never wider than the tile's inside.
        .with_child(
            widgets::Flex::column()
                .with_max_width(kTileWidth - 12.0f)
                .with_cross_align(widgets::CrossAlign::Stretch)
                .with_child(
                    widgets::text_colored(channel.name, 11.5f, theme.text_primary).with_max_lines(1)));
}

} // namespace

orvo_ui::widget::Scrollable subscriptions(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, const PageRoom& room)
{
    // One tile per channel, however many spellings of it the subscriptions hold.
    // Both are held by the library, which does not change while the page is built.
    const std::vector<const model::Channel*>& channels = library.subscribed_channels();
    // The lambda captures channels by reference and dereferences each pointer, so it is valid only
    // while the library's list is.
    const auto tile = [&](std::size_t i) { return creator_tile(library, theme, queue, *channels[i], store); };
    std::unique_ptr<orvo_ui::widget::Widget> creators;
    // The lazy path needs both a window from the room's "creators" list and more channels than the
    // whole-grid limit. Either condition failing builds every tile eagerly.
    if (const widgets::LazyGridRoom strip_room = room.list("creators");
        strip_room.window && channels.size() > kWholeGridCards) {
        widgets::LazyGridRoom inside = strip_room;
        // The grid gets the strip's width less page padding on both sides, clamped at zero. For
        // example, 1000 with padding 24 gives 952, and a 30-wide room gives 0.
        inside.width = std::max(strip_room.width - 2.0 * theme.page_padding, 0.0);
        creators = std::make_unique<widgets::LazyGrid>(inside,
            widgets::LazyGridShape {kTileWidth, kStripGap, 1.0f, kTileGuess},
            widgets::LazyGridItems {
                channels.size(), tile, [&](std::size_t i) { return std::string_view(channels[i]->id); }},
            strip);
    } else {
        widgets::Flex whole = strip();
        for (std::size_t i = 0; i < channels.size(); ++i) {
            whole = std::move(whole).with_child(tile(i));
        }
        creators = std::make_unique<widgets::Flex>(std::move(whole));
    }
    const std::vector<const model::Video*>& feed = library.subscription_feed();
    std::unique_ptr<orvo_ui::widget::Widget> body;
    // No channels shows the subscribe prompt even if the feed has videos. Channels with an empty
    // feed show the load prompt. Only when both are non-empty is the grid built.
    if (channels.empty()) {
        body = std::make_unique<widgets::Flex>(empty_state(
            theme, "No subscriptions yet", "Subscribe to channels and their latest uploads land here."));
    } else if (feed.empty()) {
        body = std::make_unique<widgets::Flex>(
            empty_state(theme, "No uploads loaded yet", "Open a channel above to load its latest uploads."));
    } else {
        body = video_grid_in(room.list("video_grid"), library, theme, queue, feed, store);
    }
    // One channel reads "1 channel", while zero and three read "0 channels" and "3 channels".
    const std::size_t count = channels.size();
    return scroll_page(page_column(theme.page_padding)
                           .with_child(page_header(theme, screen_icon(model::Screen::Kind::Subscriptions),
                               "Subscriptions", fmt::format("{} channel{}", count, count == 1 ? "" : "s")))
                           .with_child(std::move(creators))
                           .with_child(hairline(theme))
                           .with_child(widgets::text("Latest from your subscriptions", 16.0f)
                                           .with_weight(orvo_ui::text::FontWeight::Semibold))
                           .with_child(std::move(body)));
}

} // namespace screens
