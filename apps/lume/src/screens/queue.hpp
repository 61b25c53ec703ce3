#pragma once

#include "app/intent_queue.hpp"
#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"

namespace screens {

// The shared watch queue: one row with its queue button per known video, and a line for
// the queued ids that still lack metadata. `content_width` is the width beside the rail.
[[nodiscard]] orvo_ui::widget::Scrollable queue(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const app::IntentQueue& intents, const ImageStoreRef& store,
    double content_width);

// The owner-local watch history, newest first, with a button that clears it.
[[nodiscard]] orvo_ui::widget::Scrollable history(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const app::IntentQueue& intents, const ImageStoreRef& store);

} // namespace screens
