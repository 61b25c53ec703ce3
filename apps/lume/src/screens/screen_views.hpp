#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "sync_handle/device_sync_handle.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"
#include "widgets/player_host.hpp"

#include <memory>

namespace screens {

// What a page is built from; borrowed for the length of one build.
struct PageRequest {
    const model::Library& library;
    const model::Screen& screen; // the screen shown, the navigation's current one
    const orvo_ui::theme::Theme& theme;
    const widgets::IntentQueue& intents;
    const std::shared_ptr<orvo::media::ImageStore>& images; // may be null
    const widgets::SharedPlayer& player;
    const device_sync::DeviceSyncHandle& device_sync;
    double content_width = 0.0;
    double viewport_height = 1.0;
    // Where the long lists and grids of the page stand between builds; none builds every list
    // whole.
    std::shared_ptr<widgets::LazyGridWindows> grid_windows = nullptr;
    // Whether the Watch page's video can play (see `WatchRequest::playable`).
    bool playable = true;
};

// What the screens layer adds to a row of `model::screen_table`: the screen's icon (rail
// entry, page header) and the builder of its page. One row per `Screen::Kind`, in order,
// checked when this file compiles.
struct ScreenView {
    model::Screen::Kind kind;
    orvo_ui::icon::Icon icon;
    orvo_ui::widget::Scrollable (*page)(const PageRequest& request);
};

[[nodiscard]] const ScreenView& screen_view(model::Screen::Kind kind);

} // namespace screens
