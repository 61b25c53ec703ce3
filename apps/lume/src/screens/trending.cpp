/*
 * Builds the Trending page from the library's videos, ordered by view count with the highest
 * first, under a page header. When there are no videos, it shows skeleton cards while the feed
 * loads, or an error state if the feed failed. Otherwise the sorted videos go to a video grid in
 * the page's "video_grid" room, which may build them lazily.
 */
#include "screens/blocks.hpp"
#include "screens/browse.hpp"
#include "screens/headers.hpp"

#include <algorithm>

namespace screens {

namespace {

constexpr std::size_t kTrendingLoadingCards = 12;

} // namespace

orvo_ui::widget::Scrollable trending(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, const PageRoom& room)
{
    std::vector<const model::Video*> videos;
    videos.reserve(library.videos.size());
    for (const model::Video& video : library.videos) {
        videos.push_back(&video);
    }
    // The sort is stable, so videos with equal views keep the library's order. For example, views
    // 5, 9, 5 become 9, 5, 5, and the two fives stay in their first order.
    std::ranges::stable_sort(
        videos, [](const model::Video* a, const model::Video* b) { return a->views > b->views; });
    auto page = page_column(theme.page_padding)
                    .with_child(page_header(theme, screen_icon(model::Screen::Kind::Trending), "Trending",
                        "Most-watched right now"));
    // Without videos the page says why: the feed is on its way, or it failed.
    if (videos.empty() && library.trending_loading) {
        // Loading is checked before the error, so loading wins when both are set. Once any video
        // is held, neither state is shown.
        return scroll_page(std::move(page).with_child(video_card_grid(theme, kTrendingLoadingCards)));
    }
    if (videos.empty() && library.trending_error) {
        return scroll_page(std::move(page).with_child(error_state(theme, queue,
            library.trending_delayed ? "Trending delayed" : "Trending couldn't load",
            *library.trending_error)));
    }
    return scroll_page(std::move(page).with_child(
        video_grid_in(room.list("video_grid"), library, theme, queue, videos, store)));
}

} // namespace screens
