#include "orvo/base/text.hpp"
#include "screens/blocks.hpp"
#include "screens/browse.hpp"
#include "screens/headers.hpp"

#include <algorithm>
#include <memory>

namespace screens {

namespace {

constexpr std::size_t kLoadingCards = 12;

bool reads_offline(std::string_view label)
{
    return orvo::text::to_lower(label).find("offline") != std::string::npos;
}

widgets::Flex home_flex(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store)
{
    if (!library.videos.empty()) {
        std::vector<widgets::Flex> cards;
        cards.reserve(library.videos.size());
        for (const model::Video& video : library.videos) {
            cards.push_back(video_card(library, theme, queue, video, store));
        }
        return video_grid(theme, std::move(cards));
    }
    if (library.trending_loading) {
        return video_card_grid(theme, kLoadingCards);
    }
    if (library.trending_error) {
        return empty_state(theme, "Home refresh delayed", *library.trending_error);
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
    const widgets::LazyGridRoom& room)
{
    if (room.window && library.videos.size() > kWholeGridCards) {
        widgets::LazyGridRoom inside = room;
        inside.width = std::max(room.width - 2.0 * theme.page_padding, 0.0);
        return std::make_unique<widgets::LazyGrid>(
            lazy_video_grid(library, theme, queue, library.videos, store, inside));
    }
    return std::make_unique<widgets::Flex>(home_flex(library, theme, queue, store));
}

} // namespace

orvo_ui::widget::Scrollable home(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, const ImageStoreRef& store, const widgets::LazyGridRoom& room)
{
    return scroll_page(page_column(theme.page_padding)
                           .with_child(page_header(
                               theme, screen_icon(model::Screen::Kind::Home), "Home", "Recent and popular"))
                           .with_child(home_body(library, theme, queue, store, room)));
}

} // namespace screens
