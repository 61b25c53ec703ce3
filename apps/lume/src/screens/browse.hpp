#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"

// The browse screens: video grids of the library.
namespace screens {

// The long grids of these screens are built lazily in the room (see `video_grid_in`).

// The library's videos in library order, or the loading, delayed, offline or empty state.
[[nodiscard]] orvo_ui::widget::Scrollable home(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const widgets::LazyGridRoom& room = {});

// The library's videos by view count, highest first; equal counts keep library order.
[[nodiscard]] orvo_ui::widget::Scrollable trending(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const widgets::LazyGridRoom& room = {});

// The strip of subscribed creators and the feed of their videos.
[[nodiscard]] orvo_ui::widget::Scrollable subscriptions(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const widgets::LazyGridRoom& room = {});

} // namespace screens
