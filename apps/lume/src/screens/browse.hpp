#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"

#include <cstddef>

// The browse screens: video grids of the library.
namespace screens {

// Up to this many videos the Home grid is built whole, so that scrolling it never rebuilds
// the page; a longer grid is built lazily in the page's room (when it has one).
inline constexpr std::size_t kWholeGridCards = 120;

// The library's videos in library order, or the loading, delayed, offline or empty state.
[[nodiscard]] orvo_ui::widget::Scrollable home(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const widgets::LazyGridRoom& room = {});

// The library's videos by view count, highest first; equal counts keep library order.
[[nodiscard]] orvo_ui::widget::Scrollable trending(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store);

// The strip of subscribed creators and the feed of their videos.
[[nodiscard]] orvo_ui::widget::Scrollable subscriptions(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store);

} // namespace screens
