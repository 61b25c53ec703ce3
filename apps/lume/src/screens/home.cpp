/*
 * Builds the Home page: a header over either a grid of the library's videos or, when there are
 * none, one state chosen from the loading flag, the trending error and the connection label.
 */
#include "orvo/base/text.hpp"
#include "screens/blocks.hpp"
#include "screens/browse.hpp"
#include "screens/headers.hpp"

#include <memory>
#include <vector>

namespace screens {

namespace {

constexpr std::size_t kLoadingCards = 12;

// The match is a case-insensitive substring test, so both "Offline" and "went offline" count.
bool reads_offline(std::string_view label)
{
    return orvo::text::to_lower(label).find("offline") != std::string::npos;
}

// What Home shows without videos: the loading grid, the delayed, offline or empty state.
widgets::Flex home_state(
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue)
{
    // The order matters. Loading wins even when an error is also set, and an error wins over being
    // offline. While loading, 12 placeholder cards fill the grid.
    if (library.trending_loading) {
        return video_card_grid(theme, kLoadingCards);
    }
    if (library.trending_error) {
        // A delayed refresh keeps the same error body and only changes the title.
        return error_state(theme, queue,
            library.trending_delayed ? "Home refresh delayed" : "Home couldn't load",
            *library.trending_error);
    }
    if (reads_offline(library.connection)) {
        return empty_state(theme, "You're offline",
            "Reconnect, then search or return Home to load videos. Your subscriptions and watch history "
            "remain available.");
    }
    return empty_state(
        theme, "Nothing to show yet", "Search for something, or check back when the trending feed loads.");
}

std::unique_ptr<orvo_ui::widget::Widget> home_body(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const PageRoom& room)
{
    // The grid gets pointers to every library video, in the library's order. They point into
    // `library.videos`, so they stay valid only while that vector is unchanged.
    if (!library.videos.empty()) {
        std::vector<const model::Video*> videos;
        videos.reserve(library.videos.size());
        for (const model::Video& video : library.videos) {
            videos.push_back(&video);
        }
        return video_grid_in(room.list("video_grid"), library, theme, queue, videos, store);
    }
    // The state is boxed so that both branches return the same owning widget pointer.
    return std::make_unique<widgets::Flex>(home_state(library, theme, queue));
}

} // namespace

orvo_ui::widget::Scrollable home(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, const PageRoom& room)
{
    return scroll_page(page_column(theme.page_padding)
                           .with_child(page_header(
                               theme, screen_icon(model::Screen::Kind::Home), "Home", "Recent and popular"))
                           .with_child(home_body(library, theme, queue, store, room)));
}

} // namespace screens
