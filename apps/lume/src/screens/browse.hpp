#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"

// The browse screens: video grids of the library.
namespace screens {

// The long grids of these screens are built lazily in the room (see `video_grid_in`): the
// video grid "video_grid" and the Subscriptions page's creator strip "creators".

// The library's videos in library order, or the loading, delayed, offline or empty state.
[[nodiscard]] orvo_ui::widget::Scrollable home(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const PageRoom& room = {});

// The library's videos by view count, highest first; equal counts keep library order.
[[nodiscard]] orvo_ui::widget::Scrollable trending(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const PageRoom& room = {});

// The strip of subscribed creators and the feed of their videos.
[[nodiscard]] orvo_ui::widget::Scrollable subscriptions(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, const ImageStoreRef& store,
    const PageRoom& room = {});

} // namespace screens
